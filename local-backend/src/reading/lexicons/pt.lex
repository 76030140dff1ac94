# Portuguese (Brazil and Portugal). "<kind> [argument]: phrase, phrase, ..."; see lexicon.hpp.

detect: eu, um, uma, para, com, ontem, hoje, paguei, gastei, comprei, cada, mês, devo, meu, minha, no, na, do, da, dos, das, ao, não, semana, ano, foi, custou, emprestei, reais, todo, todos, às, obrigado, obrigada, você

# Numbers
number 0: zero
number 1: um, uma
number 2: dois, duas
number 3: três
number 4: quatro
number 5: cinco
number 6: seis
number 7: sete
number 8: oito
number 9: nove
number 10: dez
number 11: onze
number 12: doze
number 13: treze
number 14: catorze, quatorze
number 15: quinze
number 16: dezesseis, dezasseis
number 17: dezessete, dezassete
number 18: dezoito
number 19: dezenove, dezanove
number 20: vinte
number 30: trinta
number 40: quarenta
number 50: cinquenta, cinqüenta
number 60: sessenta
number 70: setenta
number 80: oitenta
number 90: noventa
number 100: cem, cento
number 200: duzentos, duzentas
number 300: trezentos, trezentas
number 400: quatrocentos, quatrocentas
number 500: quinhentos, quinhentas
number 600: seiscentos, seiscentas
number 700: setecentos, setecentas
number 800: oitocentos, oitocentas
number 900: novecentos, novecentas
scale 1000: mil
scale 1000000: milhão, milhões
weak: um, uma
and: e
point: vírgula
# "dois e cinquenta": a price said as two numbers
rule: paired-price
minor: centavo, centavos, cêntimo, cêntimos
minor-join: e
half: e meio, e meia

# Numbers that are no price
time-lead: às, as, pelas, até às, até as
time-after: horas, hora, h
numbered: quarto, portão, voo, pedido, encomenda, número, linha, andar, lugar, assento, plataforma, mesa, apartamento, código, sala

currency EUR: euro, euros
currency USD: dólar, dólares
currency MAD: dirham, dirhams, dirrã, dirrãs
currency BRL: real, reais
currency GBP: libra, libras
currency SAR: rial, riais
currency AED: dirham dos emirados

# Dates
day 0: hoje, hoje de manhã, hoje à tarde, hoje à noite, esta manhã, esta noite
day -1: ontem, ontem à noite, ontem de manhã
day -2: anteontem, antes de ontem
day 1: amanhã
day 2: depois de amanhã
weekday 0: domingo
weekday 1: segunda, segunda feira
weekday 2: terça, terça feira
weekday 3: quarta, quarta feira
weekday 4: quinta, quinta feira
weekday 5: sexta, sexta feira
weekday 6: sábado
month 1: janeiro
month 2: fevereiro
month 3: março
month 4: abril
month 5: maio
month 6: junho
month 7: julho
month 8: agosto
month 9: setembro
month 10: outubro
month 11: novembro
month 12: dezembro
past-after: passado, passada
next-before: próximo, próxima, este, esta
next-after: que vem
ago-before: há, faz
ago-after: atrás
days: dia, dias
date-lead: no, na
the-day: o, no, dia
of: de
due: até, até o, até dia, para o, devolver, pagar de volta
due-lead: o, dia
ordinal 1: primeiro, primeira
ordinal 2: segundo, segunda
ordinal 3: terceiro, terceira
ordinal -1: último, última

# Recurrence
every quarterly: a cada três meses, a cada 3 meses, todo trimestre, por trimestre, trimestral
every weekly: toda semana, todas as semanas, por semana, semanal, semanalmente
every yearly: todo ano, todos os anos, por ano, ao ano, anual, anualmente
every monthly: todo mês, todos os meses, por mês, ao mês, mensal, mensalmente, cada mês
recurring: recorrente, fixo

# Debts
debt owe: devo, devemos, estou devendo
debt lent: emprestei, emprestado a
debt borrowed: peguei emprestado, pedi emprestado, me emprestou
debt owed_to_me: me deve, deve me
debt debt: dívida, empréstimo
debt-lead: a, à, ao, de, da, do, para, com
# who without a name: never the person of a debt
pronoun: eu, tu, você, voce, ele, ela, nós, eles, elas, lhe, lhes, alguém
debt-skip: a, à, ao, o, de, da, do
owed-me: o, a
text debt-owe: Dívida com {who}
text debt-lent: Empréstimo a {who}
text debt-borrowed: Empréstimo de {who}
text debt-owed_to_me: {who} me deve
text debt: Dívida

correction: não desculpa, desculpa, não espera, não não, quer dizer, digo, aliás, não

split: e, depois, também, mais

filler: por, para, pra, de, do, da, dos, das, o, a, os, as, um, uma, e, paguei, gastei, comprei, com, em, no, na, nos, nas, ao, meu, minha, meus, depois, também, foi, custou, é, que, me, sobre, não, hoje, eu, né, tipo, uns, umas
amount-lead: por, de, paguei, gastei, custou, foi, devo, emprestei
place: casa, trabalho, escritório, mercado, supermercado, loja, estação, aeroporto, farmácia, cinema, padaria, escola, hospital, o, a, meu, minha
merchant: na, no, em
wallet-word: carteira, conta, cartão
wallet-lead: meu, minha, a, o, da, do, com, carteira

concept-name food: comida, alimentação, restaurante, restaurantes
concept food: restaurante, jantar, almoço, comida, café, lanche, pizza, hambúrguer, sanduíche, sandes, pastel, bebidas, cerveja, sumo, suco, pipoca, padaria, pão de queijo, açaí, chá, gelado, sorvete
concept-name groceries: supermercado, mercado, mercearia
concept groceries: supermercado, mercado, compras, feira, mercearia, carrefour, continente, pingo doce, verduras, fruta, frutas, leite, ovos, carne, laranjas, tomates, maçãs, batatas, quilos, quilo
concept-name transport: transporte, táxi, gasolina
concept transport: táxi, taxi, uber, ônibus, autocarro, comboio, trem, metrô, metro, gasolina, combustível, estacionamento, pedágio, portagem, voo, avião, bilhete, passagem, carro, transporte
concept-name housing: moradia, habitação, contas, aluguel, renda
concept housing: aluguel, renda, luz, eletricidade, água, internet, telefone, celular, telemóvel, conta, contas, gás, condomínio
concept-name shopping: compras, roupa, roupas, eletrônicos
concept shopping: roupa, roupas, sapatos, tênis, camisa, camiseta, casaco, calças, vestido, computador, fones, presente, amazon, zara
concept-name health: saúde, farmácia, médico, seguro
concept health: farmácia, médico, médica, remédio, remédios, medicamentos, dentista, hospital, seguro, clínica, academia, ginásio
concept-name entertainment: lazer, entretenimento, cinema
concept entertainment: cinema, filme, filmes, netflix, spotify, show, concerto, jogos, jogo, teatro, museu, streaming, disney, youtube, prime video, hbo, globoplay, deezer, playstation, xbox, steam

text expense: Despesa

command remove: apaga, apagar, remove, remover, tira, tirar, cancela
command add: adiciona, adicionar, acrescenta, outro, outra
command rename: descrição, renomeia, chamado, chamada
command rename-skip: para, é, em, por
command category: categoria
command wallet: carteira, conta, cartão
command merchant: loja, comércio, em
command not: não
command recurring: recorrente, mensal
command debt: dívida, devo, emprestei
