# German. "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp.

detect: ich, und, für, habe, hab, mein, meine, gestern, heute, jeden, jede, jedes, monat, woche, der, die, das, den, dem, nicht, ist, bei, euro, schulde, schuldet, bezahlt, ausgegeben, gekauft, uhr, um, mit, noch, nein

# Numbers; "zweiundzwanzig", "dreihundertfünfzig" and "dreieinhalb" are one word
number 0: null
number 1: eins, ein, eine, einen, einem
number 2: zwei, zwo
number 3: drei
number 4: vier
number 5: fünf
number 6: sechs
number 7: sieben
number 8: acht
number 9: neun
number 10: zehn
number 11: elf
number 12: zwölf
number 13: dreizehn
number 14: vierzehn
number 15: fünfzehn
number 16: sechzehn
number 17: siebzehn
number 18: achtzehn
number 19: neunzehn
number 20: zwanzig
number 30: dreißig, dreissig
number 40: vierzig
number 50: fünfzig
number 60: sechzig
number 70: siebzig
number 80: achtzig
number 90: neunzig
scale 100: hundert
scale 1000: tausend
scale 1000000: million, millionen
weak: ein, eine, einen, einem
and: und
point: komma
rule: joined-numbers
rule: units-before-tens
rule: paired-price
minor: cent, cents
minor-join: und
half: einhalb, und ein halb, und einhalb, und halb

# Numbers that are no price
time-lead: um, gegen, ab
time-after: uhr
numbered: zimmer, gate, flug, bestellung, bestellnummer, nummer, linie, etage, stock, sitz, platz, gleis, tisch, wohnung, code, raum

currency EUR: euro, euros
currency USD: dollar, us dollar
currency MAD: dirham, dirhams, marokkanische dirham
currency GBP: pfund
currency SAR: riyal
currency AED: vae dirham

# Dates
day 0: heute, heute morgen, heute abend, heute mittag
day -1: gestern, gestern abend, gestern morgen
day -2: vorgestern
day 1: morgen
day 2: übermorgen
weekday 0: sonntag
weekday 1: montag
weekday 2: dienstag
weekday 3: mittwoch
weekday 4: donnerstag
weekday 5: freitag
weekday 6: samstag, sonnabend
month 1: januar
month 2: februar
month 3: märz
month 4: april
month 5: mai
month 6: juni
month 7: juli
month 8: august
month 9: september
month 10: oktober
month 11: november
month 12: dezember
past-before: letzten, letzte, letztem, vergangenen
next-before: nächsten, nächste, nächstem, kommenden
ago-before: vor
days: tag, tage, tagen
date-lead: am
the-day: am, den
of:
due: bis, bis zum, bis am, zurückzahlen, fällig
due-lead: am, zum
ordinal 1: ersten, erste
ordinal 2: zweiten, zweite
ordinal 3: dritten, dritte
ordinal -1: letzten, letzte

# Recurrence
every quarterly: alle drei monate, alle 3 monate, jedes quartal, pro quartal, vierteljährlich
every weekly: jede woche, jeden woche, pro woche, in der woche, wöchentlich
every yearly: jedes jahr, pro jahr, im jahr, jährlich
every monthly: jeden monat, jeden monats, pro monat, im monat, monatlich
recurring: regelmäßig, wiederkehrend

# Debts
debt owe: schulde, schulden
debt lent: geliehen, verliehen, geborgt
debt borrowed: mir geliehen, ausgeliehen
debt owed_to_me: schuldet mir
debt debt: schulden, darlehen, kredit
debt-lead: an, von, bei
# who without a name: never the person of a debt
pronoun: ich, du, er, sie, es, wir, ihr, ihm, ihn, dir, uns, euch, ihnen, jemand, jemandem
debt-skip: an, von, mir
owed-me: mir
# "ich habe Nadia 300 Dirham geliehen": the person comes before a verb at the end
rule: debt-person-before
text debt-owe: Schulden bei {who}
text debt-lent: Geliehen an {who}
text debt-borrowed: Geliehen von {who}
text debt-owed_to_me: {who} schuldet mir
text debt: Schulden

correction: nein warte, nein nein, nein, ich meine, äh nein, korrektur, sorry, quatsch

split: und, dann, außerdem, auch, plus

filler: für, von, vom, der, die, das, den, dem, des, ein, eine, einen, einem, und, ich, habe, hab, haben, bezahlt, gezahlt, ausgegeben, gekauft, mit, im, in, am, auf, zu, zum, zur, mein, meine, meinem, meinen, dann, auch, äh, war, kostet, hat, gekostet, etwa, ungefähr, bei, nein, heute, es, noch, mal, so, ja, also, da, wir
amount-lead: für, bezahlt, gezahlt, kostet, war, schulde, gekostet
place: zuhause, arbeit, büro, markt, supermarkt, laden, geschäft, bahnhof, flughafen, apotheke, kino, bäckerei, schule, krankenhaus, der, die, das, mein, meine
merchant: bei
wallet-word: geldbörse, portemonnaie, brieftasche, konto, karte
wallet-lead: mein, meine, meinem, meiner, vom, von, mit, der, die, dem

concept-name food: essen, restaurant, restaurants, gastronomie
concept food: restaurant, abendessen, mittagessen, frühstück, kaffee, café, cappuccino, latte, pizza, burger, döner, sandwich, brötchen, snack, essen, getränke, tee, bier, eis, saft, popcorn, bäckerei, imbiss, kuchen
concept-name groceries: lebensmittel, supermarkt, einkauf
concept groceries: lebensmittel, supermarkt, einkauf, markt, aldi, lidl, rewe, edeka, gemüse, obst, milch, brot, eier, fleisch, äpfel, tomaten, kartoffeln, kilo
concept-name transport: verkehr, transport, taxi, benzin
concept transport: taxi, uber, bus, zug, bahn, u bahn, s bahn, straßenbahn, tram, benzin, tanken, diesel, parken, parkhaus, parkplatz, maut, flug, ticket, fahrkarte, auto
concept-name housing: wohnen, miete, rechnungen
concept housing: miete, strom, wasser, internet, telefon, handy, rechnung, nebenkosten, heizung, gas, wlan
concept-name shopping: einkaufen, kleidung, elektronik
concept shopping: kleidung, schuhe, hemd, jacke, hose, jeans, kleid, laptop, kopfhörer, geschenk, amazon, zara, h&m
concept-name health: gesundheit, apotheke, arzt, versicherung
concept health: apotheke, arzt, ärztin, zahnarzt, medikamente, tabletten, krankenhaus, versicherung, klinik, fitnessstudio
concept-name entertainment: freizeit, unterhaltung, kino
concept entertainment: kino, film, filme, netflix, spotify, konzert, spiele, spiel, theater, museum, bowling, streaming, disney, youtube, prime video, sky, dazn, deezer, playstation, xbox, steam

text expense: Ausgabe

command remove: lösche, löschen, entferne, entfernen, streiche
command add: füge, hinzufügen, noch eine, noch einen
command rename: beschreibung, umbenennen, heißt
command rename-skip: in, zu, ist
command category: kategorie
command wallet: geldbörse, konto, karte
command merchant: händler, geschäft, bei
command not: nicht
command recurring: wiederkehrend, monatlich
command debt: schulden, schulde, geliehen
