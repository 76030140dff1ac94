# Italian. "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp.

detect: io, ho, per, con, ieri, oggi, pagato, speso, comprato, ogni, mese, devo, mio, mia, il, lo, gli, della, del, al, alla, non, settimana, anno, è, costato, prestato, euro, grazie, sono, alle, che, di

# Numbers; "trentacinque", "duecentocinquanta" and "ventuno" are one word
number 0: zero
number 1: uno, un, una
number 2: due
number 3: tre, tré
number 4: quattro
number 5: cinque
number 6: sei
number 7: sette
number 8: otto
number 9: nove
number 10: dieci
number 11: undici
number 12: dodici
number 13: tredici
number 14: quattordici
number 15: quindici
number 16: sedici
number 17: diciassette
number 18: diciotto
number 19: diciannove
# the tens lose their last vowel before "uno" and "otto": ventuno, trentotto
number 20: venti, vent
number 30: trenta, trent
number 40: quaranta, quarant
number 50: cinquanta, cinquant
number 60: sessanta, sessant
number 70: settanta, settant
number 80: ottanta, ottant
number 90: novanta, novant
number 1000: mille
scale 100: cento
scale 1000: mila
scale 1000000: milione, milioni
weak: un, uno, una
and: e
point: virgola
rule: joined-numbers
rule: paired-price
minor: centesimo, centesimi
minor-join: e
half: e mezzo, e mezza

# Numbers that are no price
time-lead: alle, all, verso le, dalle, fino alle
time-after: ore
numbered: camera, stanza, gate, volo, ordine, numero, linea, piano, posto, binario, tavolo, appartamento, codice, sala

currency EUR: euro
currency USD: dollaro, dollari
currency MAD: dirham
currency GBP: sterlina, sterline
currency SAR: riyal
currency AED: dirham degli emirati

# Dates
day 0: oggi, stamattina, stasera, stamani, oggi pomeriggio
day -1: ieri, ieri sera, ieri mattina
day -2: altro ieri, l altro ieri, altroieri
day 1: domani
day 2: dopodomani
weekday 0: domenica
weekday 1: lunedì
weekday 2: martedì
weekday 3: mercoledì
weekday 4: giovedì
weekday 5: venerdì
weekday 6: sabato
month 1: gennaio
month 2: febbraio
month 3: marzo
month 4: aprile
month 5: maggio
month 6: giugno
month 7: luglio
month 8: agosto
month 9: settembre
month 10: ottobre
month 11: novembre
month 12: dicembre
past-after: scorso, scorsa
next-before: prossimo, prossima, questo, questa
next-after: prossimo, prossima
ago-after: fa
days: giorno, giorni
date-lead: il
the-day: il
of: di
due: entro, entro il, fino a, restituire, scadenza
due-lead: il
ordinal 1: primo, prima
ordinal 2: secondo, seconda
ordinal 3: terzo, terza
ordinal -1: ultimo, ultima

# Recurrence
every quarterly: ogni tre mesi, ogni 3 mesi, ogni trimestre, al trimestre, trimestrale
every weekly: ogni settimana, alla settimana, a settimana, settimanale, settimanalmente
every yearly: ogni anno, all anno, l anno, annuale, annualmente
every monthly: ogni mese, al mese, mensile, mensilmente, tutti i mesi
recurring: ricorrente, fisso

# Debts
debt owe: devo, dobbiamo
debt lent: ho prestato, prestato a, prestato
debt borrowed: fatto prestare, mi sono fatto prestare, mi ha prestato, preso in prestito
debt owed_to_me: mi deve
debt debt: debito, prestito
debt-lead: a, ad, da, con
# who without a name: never the person of a debt
pronoun: io, tu, lui, lei, noi, voi, loro, gli, qualcuno
debt-skip: a, ad, da
owed-me:
text debt-owe: Debito con {who}
text debt-lent: Prestito a {who}
text debt-borrowed: Prestito da {who}
text debt-owed_to_me: {who} mi deve
text debt: Debito

correction: no scusa, scusa, no aspetta, no no, cioè, anzi, volevo dire, no

split: e, poi, anche, inoltre

filler: per, di, del, della, dei, delle, il, lo, la, i, gli, le, l, un, uno, una, e, ho, pagato, speso, comprato, con, in, nel, nella, al, alla, allo, mio, mia, miei, poi, anche, è, era, costato, costa, che, mi, su, circa, non, oggi, io, tipo, insomma, da, a
amount-lead: per, di, pagato, speso, costato, costa, devo, prestato
place: casa, lavoro, ufficio, mercato, supermercato, negozio, stazione, aeroporto, farmacia, cinema, panetteria, scuola, ospedale, il, la, mio, mia
merchant: da, al, alla
wallet-word: portafoglio, conto, carta
wallet-lead: mio, mia, il, la, dal, dalla, con, portafoglio

concept-name food: cibo, ristorante, ristoranti, alimentazione
concept food: ristorante, cena, pranzo, colazione, caffè, cappuccino, cornetto, brioche, pizza, panino, panini, tramezzino, aperitivo, spritz, bibite, birra, succo, gelato, popcorn, panetteria, pasticceria, tè
concept-name groceries: spesa, supermercato, alimentari
concept groceries: spesa, supermercato, mercato, alimentari, coop, esselunga, conad, carrefour, verdura, frutta, latte, pane, uova, carne, arance, pomodori, mele, patate, chili, chilo
concept-name transport: trasporti, trasporto, taxi, benzina
concept transport: taxi, uber, autobus, bus, treno, metro, metropolitana, tram, benzina, gasolio, carburante, parcheggio, pedaggio, volo, aereo, biglietto, macchina, auto, trasporti
concept-name housing: casa, bollette, affitto
concept housing: affitto, luce, elettricità, acqua, internet, telefono, cellulare, bolletta, bollette, gas, condominio, riscaldamento
concept-name shopping: shopping, abbigliamento, vestiti, elettronica
concept shopping: vestiti, abbigliamento, scarpe, camicia, giacca, pantaloni, jeans, vestito, computer, cuffie, regalo, amazon, zara
concept-name health: salute, farmacia, medico, assicurazione
concept health: farmacia, medico, medicine, medicinali, dentista, ospedale, assicurazione, clinica, palestra
concept-name entertainment: svago, intrattenimento, cinema
concept entertainment: cinema, film, netflix, spotify, concerto, giochi, gioco, teatro, museo, streaming, disney, youtube, prime video, sky, dazn, deezer, playstation, xbox, steam

text expense: Spesa

command remove: cancella, cancellare, elimina, eliminare, togli, togliere, rimuovi
command add: aggiungi, aggiungere, un altro, un altra
command rename: descrizione, rinomina, chiamato, chiamata
command rename-skip: in, a, è
command category: categoria
command wallet: portafoglio, conto, carta
command merchant: negozio, esercente, da
command not: non
command recurring: ricorrente, mensile
command debt: debito, devo, prestato
