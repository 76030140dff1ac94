# Spanish. "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp.

detect: el, los, las, y, de, por, para, con, ayer, hoy, pagué, gasté, compré, cada, mes, debo, mi, en, del, al, una, unos, perdón, semana, año, lunes, fue, costó, presté

# Numbers
number 0: cero
number 1: uno, un, una
number 2: dos
number 3: tres
number 4: cuatro
number 5: cinco
number 6: seis
number 7: siete
number 8: ocho
number 9: nueve
number 10: diez
number 11: once
number 12: doce
number 13: trece
number 14: catorce
number 15: quince
number 16: dieciséis
number 17: diecisiete
number 18: dieciocho
number 19: diecinueve
number 20: veinte
number 21: veintiuno, veintiún, veintiuna
number 22: veintidós
number 23: veintitrés
number 24: veinticuatro
number 25: veinticinco
number 26: veintiséis
number 27: veintisiete
number 28: veintiocho
number 29: veintinueve
number 30: treinta
number 40: cuarenta
number 50: cincuenta
number 60: sesenta
number 70: setenta
number 80: ochenta
number 90: noventa
number 100: cien, ciento
number 200: doscientos, doscientas
number 300: trescientos, trescientas
number 400: cuatrocientos, cuatrocientas
number 500: quinientos, quinientas
number 600: seiscientos, seiscientas
number 700: setecientos, setecientas
number 800: ochocientos, ochocientas
number 900: novecientos, novecientas
scale 1000: mil
scale 1000000: millón, millones
weak: uno, un, una
and: y
point: coma, punto
# "sept quatre-vingt-dix", "dos con cincuenta": a price said as two numbers
rule: paired-price
minor: céntimo, céntimos, centavo, centavos
minor-join: con, y

half: y medio, y media
time-lead: a las, a la, sobre las, hasta las, desde las
time-after: horas, hora, de la tarde, de la mañana, de la noche
numbered: habitación, puerta, vuelo, pedido, número, línea, piso, asiento, andén, mesa, apartamento, código

currency EUR: euro, euros
currency USD: dólar, dólares
currency MAD: dírham, dírhams, dirham, dirhams, dirhames, dírhames
currency GBP: libra esterlina, libras esterlinas
currency SAR: riyal, riyales
currency AED: dírham emiratí, dírhams emiratíes

# Dates
day 0: hoy, esta mañana, esta tarde, esta noche
day -1: ayer, anoche, ayer por la noche
day -2: anteayer, antier, antes de ayer, antes de anoche
day 1: mañana
day 2: pasado mañana
weekday 0: domingo
weekday 1: lunes
weekday 2: martes
weekday 3: miércoles
weekday 4: jueves
weekday 5: viernes
weekday 6: sábado
month 1: enero
month 2: febrero
month 3: marzo
month 4: abril
month 5: mayo
month 6: junio
month 7: julio
month 8: agosto
month 9: septiembre, setiembre
month 10: octubre
month 11: noviembre
month 12: diciembre
past-after: pasado
next-before: próximo, este
next-after: próximo, que viene
ago-before: hace
days: día, días
date-lead: el
the-day: el
of: de
due: antes del, antes de, hasta el, para el, devolver
due-lead: el
ordinal 1: primero, primera, primer
ordinal 2: segundo, segunda
ordinal 3: tercero, tercera
ordinal 4: cuarto, cuarta
ordinal 5: quinto, quinta
ordinal -1: último, última

# Recurrence
every quarterly: cada tres meses, cada 3 meses, cada trimestre, al trimestre, por trimestre, trimestral, trimestralmente
every weekly: cada semana, todas las semanas, a la semana, por semana, semanal, semanalmente
every yearly: cada año, todos los años, al año, por año, anual, anualmente
every monthly: cada mes, todos los meses, al mes, por mes, mensual, mensualmente
recurring: recurrente, fijo

# Debts
debt owe: debo, debemos, le debo
debt lent: presté, le presté, prestado a
debt borrowed: pedí prestado, me prestó
debt owed_to_me: me debe
debt debt: deuda, préstamo
debt-lead: a, de, con
# who without a name: never the person of a debt
pronoun: yo, tú, tu, él, ella, nosotros, nosotras, vosotros, ellos, ellas, le, les, usted, ustedes, alguien
debt-skip: a, de, le
owed-me:
text debt-owe: Deuda con {who}
text debt-lent: Préstamo a {who}
text debt-borrowed: Préstamo de {who}
text debt-owed_to_me: {who} me debe
text debt: Deuda

correction: no perdón, perdón, no espera, no no, quiero decir, digo, mejor dicho, no mejor

split: y, luego, también, además, después

filler: por, para, de, del, el, la, los, las, un, una, unos, y, pagué, gasté, compré, con, en, al, mi, mis, luego, también, eh, fue, costó, es, que, a, me, sobre, unas, no, perdón, hoy
amount-lead: por, de, pagué, gasté, costó, fue, debo, presté
place: casa, trabajo, oficina, mercado, supermercado, tienda, estación, aeropuerto, farmacia, cine, panadería, escuela, hospital, el, la, mi
merchant: en
wallet-word: cartera, billetera, cuenta, tarjeta
wallet-lead: mi, la, el, de, del, con, desde, cartera

concept-name food: comida, restaurante, restaurantes, cafetería, alimentación
concept food: restaurante, cena, almuerzo, comida, desayuno, café, pizza, hamburguesa, bocadillo, sándwich, tapas, té, bebidas, cerveza, menú, kebab, tacos, palomitas, latte, zumo, jugo, bocadillos, panadería
concept-name groceries: supermercado, mercado, alimentos
concept groceries: supermercado, mercado, compra, carrefour, marjane, verduras, fruta, frutas, leche, pan, huevos, carne, naranjas, tomates, manzanas, patatas, cebollas, arroz, kilos, kilo
concept-name transport: transporte, taxi, gasolina
concept transport: taxi, uber, careem, autobús, bus, tren, metro, tranvía, gasolina, aparcamiento, parking, peaje, vuelo, avión, billete, coche, transporte
concept-name housing: vivienda, facturas, alquiler, hogar
concept housing: alquiler, electricidad, luz, agua, internet, teléfono, factura, facturas, gas, calefacción, móvil, fibra
concept-name shopping: ropa, compras, electrónica
concept shopping: ropa, zapatos, zapatillas, camisa, chaqueta, vestido, vaqueros, ordenador, auriculares, regalo, amazon, zara, pantalones, zapatillas, camiseta
concept-name health: salud, farmacia, médico, seguro
concept health: farmacia, médico, medicinas, medicamentos, dentista, hospital, seguro, clínica, pastillas
concept-name entertainment: ocio, entretenimiento, cine
concept entertainment: cine, película, películas, netflix, spotify, concierto, juegos, juego, teatro, museo, bolera, espectáculo, peli, pelis, disney, youtube, prime video, hbo, deezer, osn, shahid, playstation, xbox, steam

text expense: Gasto

command remove: borra, borrar, elimina, eliminar, quita, quitar, cancela
command add: añade, añadir, agrega, agregar, otro, otra
command rename: descripción, renombra, llamado, llamada
command rename-skip: a, es, en, por
command category: categoría
command wallet: cartera, billetera, cuenta, tarjeta
command merchant: comercio, tienda, en
command not: no
command recurring: recurrente, mensual
command debt: deuda, debo, presté
