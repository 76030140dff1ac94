# English. "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp.

detect: the, i, and, for, my, at, yesterday, today, owe, every, it, was, to, paid, spent, of, on

# Numbers
number 0: zero
number 1: one
number 2: two
number 3: three
number 4: four
number 5: five
number 6: six
number 7: seven
number 8: eight
number 9: nine
number 10: ten
number 11: eleven
number 12: twelve
number 13: thirteen
number 14: fourteen
number 15: fifteen
number 16: sixteen
number 17: seventeen
number 18: eighteen
number 19: nineteen
number 20: twenty
number 30: thirty
number 40: forty, fourty
number 50: fifty
number 60: sixty
number 70: seventy
number 80: eighty
number 90: ninety
scale 100: hundred
scale 1000: thousand
scale 1000000: million
weak: one
article: a, an
and: and
point: point
# "twelve ninety-nine": a price read as two numbers
rule: paired-price
# an accented word is never English: "thé" is no "the"
rule: unaccented
minor: cent, cents, penny, pence
minor-join: and

# Numbers that are no price: times, numbered things
half: and a half, and half
time-lead: at, around
time-after: pm, am, p m, a m, o clock, oclock
numbered: room, gate, flight, order, order number, number, line, floor, seat, platform, table, apartment, bus number, ticket number, code

# Currencies' spoken forms (the request adds the user's own)
currency EUR: euro, euros
currency USD: dollar, dollars, buck, bucks, us dollars
currency MAD: dirham, dirhams, moroccan dirham, moroccan dirhams
currency GBP: pound, pounds, quid
currency SAR: riyal, riyals
currency AED: emirati dirham, emirati dirhams

# Dates
day 0: today, tonight, this morning, this afternoon, this evening
day -1: yesterday, last night
day -2: the day before yesterday, day before yesterday
day 1: tomorrow
weekday 0: sunday
weekday 1: monday
weekday 2: tuesday
weekday 3: wednesday
weekday 4: thursday
weekday 5: friday
weekday 6: saturday
month 1: january
month 2: february
month 3: march
month 4: april
month 5: may
month 6: june
month 7: july
month 8: august
month 9: september
month 10: october
month 11: november
month 12: december
past-before: last
next-before: next, this coming
ago-after: ago
days: day, days
date-lead: on
the-day: the
of: of
due: due, by, before, until, repay, pay back, payback
due-lead: on, the, back, by, for, before
ordinal 1: first
ordinal 2: second
ordinal 3: third
ordinal 4: fourth
ordinal 5: fifth
ordinal 6: sixth
ordinal -1: last

# Recurrence
every quarterly: every three months, every 3 months, every quarter, each quarter, quarterly, per quarter
every weekly: every week, each week, per week, a week, weekly
every yearly: every year, each year, per year, a year, yearly, annually, annual
every monthly: every month, each month, per month, a month, monthly
recurring: recurring, repeating

# Debts
debt owe: owe, owed
debt lent: lent, lend, loaned
debt borrowed: borrowed, borrow
debt owed_to_me: owes
debt debt: debt, loan
debt-lead: to, from, with
# who without a name: never the person of a debt
pronoun: i, me, you, he, him, she, her, we, us, they, them, it, someone, somebody
debt-skip: to, from, me
owed-me: me
text debt-owe: Debt to {who}
text debt-lent: Loan to {who}
text debt-borrowed: Loan from {who}
text debt-owed_to_me: {who} owes me
text debt: Debt

# A speaker taking back what was just said
correction: no wait, no no, sorry, i mean, actually, oops, no sorry, wait

# Where one item ends and the next begins
split: and, then, also, plus

# Words around a description that say nothing of it
filler: for, on, of, the, a, an, my, to, at, with, and, i, we, paid, spent, bought, pay, buy, spend, got, it, was, is, that, this, cost, costs, just, also, then, so, ok, okay, um, uh, in, from, by, today, some, me, amount, about, around, were, did, have, had, has, which, plus, no, wait
amount-lead: for, paid, spent, cost, costs, was, owe, lent, of
place: home, work, office, restaurant, supermarket, market, store, shop, mall, cafe, station, airport, pharmacy, gym, school, hospital, doctor, bakery, the, my
merchant: at, from
wallet-word: wallet, account, card, purse
wallet-lead: my, the, from, with, on, using, wallet

# Ideas categories are made of: words naming the idea in a category, and words said about it
concept-name food: food, dining, restaurant, restaurants, cafe, cafes, snacks, takeaway
concept food: restaurant, dinner, lunch, breakfast, brunch, coffee, cafe, pizza, burger, sandwich, snack, takeaway, meal, drinks, tea, sushi, kebab, tacos, latte, cappuccino, espresso, popcorn, starbucks, mcdonalds, kfc, bakery, juice, croissant
concept-name groceries: groceries, grocery, supermarket, market
concept groceries: groceries, grocery, supermarket, market, carrefour, marjane, vegetables, fruit, fruits, milk, bread, eggs, meat, tomatoes, tomato, oranges, apples, potatoes, onions, rice, kilos, kilo
concept-name transport: transport, taxi, fuel, parking, public
concept transport: taxi, uber, careem, bus, train, metro, tram, fuel, gas, petrol, gasoline, parking, toll, flight, plane, ticket, transport, car
concept-name housing: housing, bills, rent, electricity, water, internet, phone
concept housing: rent, electricity, water, internet, phone, wifi, bill, bills, telephone, mobile, fiber, heating
concept-name shopping: shopping, clothes, electronics, purchases
concept shopping: clothes, shoes, shirt, jacket, jeans, dress, electronics, laptop, headphones, amazon, zara, gift, shopping, h&m, ikea, sneakers, trousers, pants, t shirt
concept-name health: health, pharmacy, doctor, insurance
concept health: pharmacy, doctor, medicine, medicines, dentist, hospital, insurance, pills, clinic, gym, dentist
concept-name entertainment: entertainment, cinema, streaming, games, outings
concept entertainment: cinema, movie, movies, netflix, spotify, concert, games, game, streaming, film, theater, theatre, museum, bowling, show, cine, popcorn movie, disney, youtube, prime video, hbo, deezer, apple music, osn, shahid, twitch, playstation, xbox, steam

text expense: Expense

# Spoken changes to the items under review
command remove: remove, delete, drop, cancel
command add: add, another
command rename: description, rename, called
command rename-skip: to, is, a, as, it, should, be
command category: category
command wallet: wallet, account, card
command merchant: merchant, at
command not: not, once
command recurring: recurring, monthly, once
command debt: debt, owe, lent
