# French. "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp.

detect: j, ai, je, pour, et, hier, aujourd, le, la, les, des, du, un, une, dois, chaque, mois, avec, au, chez, mon, ma, payé, dépensé, ce, matin, soir, non, c, était, supprime, change, catégorie, à, acheté, pardon

# Numbers
number 0: zéro
number 1: un, une
number 2: deux
number 3: trois
number 4: quatre
number 5: cinq
number 6: six
number 7: sept
number 8: huit
number 9: neuf
number 10: dix
number 11: onze
number 12: douze
number 13: treize
number 14: quatorze
number 15: quinze
number 16: seize
number 20: vingt, vingts
number 30: trente
number 40: quarante
number 50: cinquante
number 60: soixante
number 80: quatre vingt, quatre vingts
scale 100: cent, cents
scale 1000: mille, mil
scale 1000000: million, millions
weak: un, une
and: et
point: virgule
# soixante-quinze, quatre-vingt-dix; dix-sept
rule: vigesimal
rule: ten-plus-unit
# "sept quatre-vingt-dix", "dos con cincuenta": a price said as two numbers
rule: paired-price
minor: centime, centimes
minor-join: et

half: et demi, et demie, et la moitié
time-lead: vers, dès
time-after: heures, heure, h
numbered: chambre, porte, vol, commande, numéro, ligne, étage, place, quai, table, appartement, code, siège

currency EUR: euro, euros
currency USD: dollar, dollars
currency MAD: dirham, dirhams
currency GBP: livre sterling, livres sterling
currency SAR: riyal, riyals
currency AED: dirham émirati, dirhams émiratis

# Dates
day 0: aujourd hui, aujourd, ce soir, ce matin, cet après midi, ce midi, cette après midi
day -1: hier, hier soir, la veille
day -2: avant hier
day 1: demain
weekday 0: dimanche
weekday 1: lundi
weekday 2: mardi
weekday 3: mercredi
weekday 4: jeudi
weekday 5: vendredi
weekday 6: samedi
month 1: janvier
month 2: février
month 3: mars
month 4: avril
month 5: mai
month 6: juin
month 7: juillet
month 8: août
month 9: septembre
month 10: octobre
month 11: novembre
month 12: décembre
past-after: dernier, passé
next-after: prochain
ago-before: il y a
days: jour, jours
date-lead: le
the-day: le
due: avant, d ici, rembourser, échéance, pour
due-lead: le, ici, pour
ordinal 1: premier, première
ordinal 2: deuxième, second, seconde
ordinal 3: troisième
ordinal 4: quatrième
ordinal 5: cinquième
ordinal -1: dernier, dernière

# Recurrence
every quarterly: tous les trois mois, tous les 3 mois, chaque trimestre, par trimestre, trimestriel, trimestrielle
every weekly: chaque semaine, toutes les semaines, par semaine, hebdomadaire
every yearly: chaque année, tous les ans, par an, annuel, annuelle
every monthly: chaque mois, tous les mois, par mois, mensuel, mensuelle
recurring: récurrent, récurrente

# Debts
debt owe: dois, devons
debt lent: prêté, prêtée
debt borrowed: emprunté, empruntée
debt owed_to_me: doit
debt debt: dette, prêt
debt-lead: à, avec, envers, de
# who without a name: never the person of a debt
pronoun: je, j, moi, tu, toi, il, elle, on, nous, vous, ils, elles, lui, leur, eux, quelqu un
debt-skip: à, de, me, m
owed-me: me
text debt-owe: Dette envers {who}
text debt-lent: Prêt à {who}
text debt-borrowed: Emprunt auprès de {who}
text debt-owed_to_me: {who} me doit
text debt: Dette

correction: non pardon, pardon, non attends, non non, je veux dire, enfin non, plutôt, euh non

split: et, puis, aussi, plus, ensuite

filler: pour, de, du, des, le, la, les, l, d, un, une, et, j, ai, payé, payée, dépensé, acheté, avec, en, au, aux, mon, ma, mes, puis, aussi, euh, c, était, ça, coûte, pris, fait, environ, que, qui, est, sur, dans, par, plus, ensuite, à, non, pardon
amount-lead: pour, de, payé, était, dois, prêté
place: maison, travail, bureau, marché, supermarché, magasin, gare, aéroport, pharmacie, cinéma, boulangerie, école, hôpital, le, la, les, mon, ma
merchant: chez
wallet-word: portefeuille, compte, carte
wallet-lead: mon, ma, le, la, de, du, avec, sur, par, portefeuille

concept-name food: alimentation, restaurant, restaurants, café, cafés, nourriture, repas
concept food: restaurant, dîner, déjeuner, petit déjeuner, café, pizza, burger, sandwich, repas, resto, glace, kebab, tacos, thé, boissons, verre, pop corn, popcorn, latte, crêpe, croissants, boulangerie, jus, sandwichs
concept-name groceries: courses, supermarché, marché, épicerie
concept groceries: courses, épicerie, supermarché, marché, carrefour, marjane, légumes, fruits, lait, pain, œufs, viande, oranges, tomates, pommes, patates, oignons, riz, kilos, kilo
concept-name transport: transport, transports, taxi, carburant
concept transport: taxi, uber, careem, bus, train, métro, tram, essence, carburant, parking, péage, avion, billet, voiture, tgv, transport
concept-name housing: logement, factures, loyer, électricité
concept housing: loyer, électricité, eau, internet, téléphone, facture, gaz, chauffage, fibre, wifi
concept-name shopping: shopping, vêtements, achats
concept shopping: vêtements, chaussures, chemise, veste, robe, jean, ordinateur, casque, cadeau, shopping, amazon, zara, pantalon, baskets, t shirt
concept-name health: santé, pharmacie, médecin, assurance
concept health: pharmacie, médecin, médicaments, médicament, dentiste, hôpital, assurance, clinique
concept-name entertainment: loisirs, cinéma, sorties, jeux
concept entertainment: cinéma, film, netflix, spotify, concert, jeux, jeu, sortie, spectacle, théâtre, musée, bowling, ciné, cinoche, ciné, disney, youtube, prime video, canal, deezer, osn, shahid, playstation, xbox, steam

text expense: Dépense

command remove: supprime, supprimer, enlève, enlever, retire, retirer, annule, efface
command add: ajoute, ajouter, rajoute, autre
command rename: description, renomme, appelle, libellé
command rename-skip: en, a, est
command category: catégorie
command wallet: portefeuille, compte, carte
command merchant: marchand, commerçant, chez
command not: pas
command recurring: récurrent, récurrente, mensuel
command debt: dette, dois, prêté
