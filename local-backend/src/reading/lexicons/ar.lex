# Arabic. "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp. Letters are compared
# folded: hamza forms, alef maqsura and ta marbuta need not be listed twice.

# Letters joined to the next word, split off where the rest is a word of this lexicon
prefix: و, ب, ل, ف
# The only language read in Arabic letters: they tell the language at once
rule: arabic-script

# Numbers
number 0: صفر
number 1: واحد, واحدة
number 2: اثنان, اثنين, اثنتان, اثنتين, زوج
number 3: ثلاثة, ثلاث
number 4: أربعة, أربع
number 5: خمسة, خمس
number 6: ستة, ست
number 7: سبعة, سبع
number 8: ثمانية, ثماني, ثمان
number 9: تسعة, تسع
number 10: عشرة, عشر
number 11: أحد عشر, إحدى عشرة, احداش
number 12: اثنا عشر, اثني عشر, اثنتا عشرة, اثنتي عشرة, اطناش
number 13: ثلاثة عشر, ثلاث عشرة, ثلطاش
number 14: أربعة عشر, أربع عشرة, اربعطاش
number 15: خمسة عشر, خمس عشرة, خمسطاش
number 16: ستة عشر, ست عشرة, سطاش
number 17: سبعة عشر, سبع عشرة, سبعطاش
number 18: ثمانية عشر, ثماني عشرة, ثمنطاش
number 19: تسعة عشر, تسع عشرة, تسعطاش
number 20: عشرون, عشرين
number 30: ثلاثون, ثلاثين
number 40: أربعون, أربعين
number 50: خمسون, خمسين
number 60: ستون, ستين
number 70: سبعون, سبعين
number 80: ثمانون, ثمانين
number 90: تسعون, تسعين
number 200: مئتان, مئتين, مائتان, مائتين, ميتين
number 300: ثلاثمئة, ثلاثمائة, ثلثمية
number 400: أربعمئة, أربعمائة, ربعمية
number 500: خمسمئة, خمسمائة, خمسمية
number 600: ستمئة, ستمائة, ستمية
number 700: سبعمئة, سبعمائة, سبعمية
number 800: ثمانمئة, ثمانمائة, ثمانيمائة, ثمنمية
number 900: تسعمئة, تسعمائة, تسعمية
number 2000: ألفان, ألفين
scale 100: مئة, مائة, مية
scale 1000: ألف, آلاف
scale 1000000: مليون, ملايين
weak: واحد, واحدة
and: و
point: فاصلة, فاصل
# "خمسة وعشرون": units before tens
rule: units-before-tens
# "sept quatre-vingt-dix", "dos con cincuenta": a price said as two numbers
rule: paired-price
minor: سنتيم, سنتيمات, سنت, سنتات, قرش, قروش, هللة, هللات
minor-join: و

currency MAD AED: درهم, دراهم, درهما, دراهيم, درهم مغربي, دراهم مغربية
currency AED: درهم إماراتي, دراهم إماراتية
half: و نصف, ونصف
time-lead: الساعة, ساعة
time-after: صباحا, مساء, ليلا
numbered: غرفة, بوابة, رحلة, طلب, رقم, خط, طابق, مقعد, رصيف, طاولة, شقة, رمز

currency EUR: يورو, اورو
currency USD: دولار, دولارات, دولارا, دولار أمريكي
currency SAR: ريال, ريالات, ريالا, ريال سعودي
currency EGP GBP: جنيه, جنيهات, جنيها
currency EGP: جنيه مصري
currency GBP: جنيه إسترليني

# Dates
day 0: اليوم, هذا الصباح, صباح اليوم, هذه الليلة, الليلة, هذا المساء, مساء اليوم
day -1: أمس, الأمس, البارحة, امبارح, ليلة أمس, مساء أمس
day -2: أول أمس, أول البارحة, قبل أمس, قبل البارحة, قبل يومين, من يومين
day 1: غدا, بكرة, بكرا
weekday 0: الأحد, الاحد
weekday 1: الاثنين, الإثنين, الاثنين
weekday 2: الثلاثاء
weekday 3: الأربعاء
weekday 4: الخميس
weekday 5: الجمعة
weekday 6: السبت
month 1: يناير, جانفي, كانون الثاني
month 2: فبراير, فيفري, شباط
month 3: مارس, آذار
month 4: أبريل, أفريل, نيسان
month 5: مايو, ماي, أيار
month 6: يونيو, جوان, حزيران
month 7: يوليو, جويلية, يوليوز, تموز
month 8: أغسطس, أوت, غشت, آب
month 9: سبتمبر, شتنبر, أيلول
month 10: أكتوبر, تشرين الأول
month 11: نوفمبر, نونبر, تشرين الثاني
month 12: ديسمبر, دجنبر, كانون الأول
past-after: الماضي, الفائت, اللي فات
next-after: القادم, الجاي, المقبل
ago-before: قبل, منذ
days: يوم, أيام
date-lead: يوم, في
the-day: يوم
due: قبل, حتى, بحلول
due-lead: يوم
ordinal 1: الأول, الأولى
ordinal 2: الثاني, الثانية
ordinal 3: الثالث, الثالثة
ordinal 4: الرابع, الرابعة
ordinal -1: الأخير, الأخيرة

# Recurrence
every quarterly: كل ثلاثة أشهر, كل ثلاث أشهر, كل ثلاثة شهور, كل 3 أشهر, كل ربع سنة, ربع سنوي, فصلي
every weekly: كل أسبوع, كل جمعة, أسبوعيا, في الأسبوع, بالأسبوع
every yearly: كل سنة, كل عام, سنويا, في السنة, بالسنة
every monthly: كل شهر, شهريا, في الشهر, بالشهر, كل الشهور
recurring: متكرر, متكررة, دوري, دورية

# Debts
debt owe: أدين, مدين, مدينة, علي دين, عليا دين
debt lent: أقرضت, سلفت, سلّفت, أسلفت, أعطيت سلفة
debt borrowed: اقترضت, تسلفت, استلفت, استدنت
debt owed_to_me: يدين لي, مدين لي, تدين لي
debt debt: دين, سلفة, قرض
debt-lead: ل, من, مع
# who without a name: never the person of a debt
pronoun: أنا, انا, أنت, انت, هو, هي, نحن, هم, هن, له, لها, لهم, أحد
debt-skip: ل, من, إلى, الى
owed-me:
person-prefix: ل
text debt-owe: دين لـ{who}
text debt-lent: سلفة لـ{who}
text debt-borrowed: قرض من {who}
text debt-owed_to_me: {who} مدين لي
text debt: دين

correction: لا, لا لا, عفوا, آسف, أقصد, قصدي, لا بل, بل, لا انتظر, لحظة

split: و, ثم, وبعدين, أيضا, كذلك

filler: في, من, على, ب, ل, و, دفعت, صرفت, اشتريت, شريت, خلصت, هذا, هذه, مقابل, ثمن, بقيمة, بمبلغ, حوالي, تقريبا, أنا, لي, مع, عند, لا, يوم, كان, كانت, ال, اليوم
amount-lead: ب, بقيمة, بمبلغ, دفعت, صرفت, ثمن, مقابل
place: البيت, المنزل, العمل, الشغل, المكتب, السوق, الصيدلية, المطعم, المحطة, المطار, المقهى
merchant: عند, من
wallet-word: محفظة, محفظتي, حساب, حسابي, بطاقة, بطاقتي, كارت
wallet-lead: من, ب, في, على

concept-name food: طعام, مطاعم, مأكولات, أكل, مقاهي
concept food: مطعم, عشاء, غداء, فطور, إفطار, قهوة, بيتزا, برغر, سندويتش, شاي, وجبة, مقهى, حلويات, مشروبات, عصير, فشار, قهوتين, عصير, ساندويتش, ساندويتشين, مخبزة, حلويات
concept-name groceries: بقالة, مشتريات, البقالة, السوبرماركت
concept groceries: بقالة, سوبرماركت, سوق, خضار, خضروات, فواكه, حليب, خبز, بيض, لحم, مرجان, كارفور, برتقال, طماطم, تفاح, بطاطس, بصل, أرز, كيلو
concept-name transport: نقل, مواصلات, تنقل
concept transport: تاكسي, طاكسي, سيارة أجرة, أوبر, كريم, حافلة, باص, طوبيس, قطار, ترام, مترو, بنزين, وقود, مازوط, موقف, طيارة, تذكرة, سيارة, حافلة, الحافلة, طيران, للحافلة, حافلات
concept-name housing: سكن, فواتير, إيجار, منزل
concept housing: إيجار, كراء, كهرباء, ماء, إنترنت, انترنت, هاتف, فاتورة, غاز, تدفئة
concept-name shopping: تسوق, ملابس, إلكترونيات
concept shopping: ملابس, حذاء, أحذية, قميص, سروال, هدية, حاسوب, سماعات, فستان
concept-name health: صحة, صيدلية, طبيب, تأمين
concept health: صيدلية, طبيب, دواء, أدوية, مستشفى, تأمين, عيادة, دكتور, أسنان, دكتور, طبيب, الطبيب, صيدلية
concept-name entertainment: ترفيه, سينما, ألعاب, خرجات
concept entertainment: سينما, فيلم, نتفليكس, سبوتيفاي, حفلة, ألعاب, مسرح, متحف, سبوتيفاي, شاهد, ديزني, يوتيوب, شاهد, أو إس إن, بلايستيشن

text expense: مصروف

command remove: احذف, امسح, الغ, ألغ, شيل
command add: أضف, زيد, زد, آخر, أخرى
command rename: الوصف, سمه, اسمه
command rename-skip: إلى, هو
command category: الفئة, فئة, التصنيف
command wallet: محفظة, المحفظة, حساب, بطاقة
command merchant: التاجر, المتجر, عند
command not: ليس, مش, ماشي
command recurring: متكرر, شهري
command debt: دين, مدين, أقرضت
