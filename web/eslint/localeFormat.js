// Keeps every figure and date of the views in the page's language and one digit system: numbers
// and dates are formatted through src/lib/intl.ts, which alone builds those formatters; no Intl
// object is built without a locale; no table of English month names.

/** Formatters whose digits and words depend on the locale, built only in lib/intl.ts. */
const FORMATTERS = new Set(["NumberFormat", "DateTimeFormat", "RelativeTimeFormat", "ListFormat", "PluralRules"]);

const LOCALE_METHODS = new Set(["toLocaleString", "toLocaleDateString", "toLocaleTimeString"]);

const MONTHS = [
  ["jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"],
  [
    "january",
    "february",
    "march",
    "april",
    "may",
    "june",
    "july",
    "august",
    "september",
    "october",
    "november",
    "december",
  ],
];

export const MESSAGES = {
  formatter: "format numbers and dates through lib/intl.ts, so the page keeps one digit system",
  noLocale: "an Intl object needs the page's locale",
  localeMethod: "toLocale...() follows the system, not the page: format through lib/intl.ts",
  months: "no fixed month names: let lib/dates.ts write the locale's",
};

/** The member name of `Intl.X`, or null. */
function intlMember(node) {
  if (node?.type !== "MemberExpression" || node.computed) return null;
  if (node.object.type !== "Identifier" || node.object.name !== "Intl") return null;
  return node.property.type === "Identifier" ? node.property.name : null;
}

function lacksLocale(args) {
  const [first] = args;
  if (!first) return true;
  if (first.type === "Identifier" && first.name === "undefined") return true;
  return first.type === "ArrayExpression" && first.elements.length === 0;
}

/** Whether an array literal holds three or more English month names, in either form. */
function isMonthTable(node) {
  const names = node.elements
    .filter((element) => element?.type === "Literal" && typeof element.value === "string")
    .map((element) => element.value.toLowerCase().replace(/\.$/, ""));
  return MONTHS.some((table) => names.filter((name) => table.includes(name)).length >= 3);
}

export function localeFormatPlugin() {
  return {
    rules: {
      "locale-format": {
        meta: {
          type: "problem",
          docs: { description: "Figures and dates in the page's locale, through lib/intl.ts" },
          schema: [],
        },
        create(context) {
          const isHelper = /[\\/]src[\\/]lib[\\/]intl\.ts$/.test(context.filename);
          const construct = (node) => {
            const member = intlMember(node.callee);
            if (!member) return;
            if (lacksLocale(node.arguments)) context.report({ node, message: MESSAGES.noLocale });
            else if (FORMATTERS.has(member) && !isHelper) context.report({ node, message: MESSAGES.formatter });
          };
          return {
            NewExpression: construct,
            CallExpression(node) {
              construct(node);
              const callee = node.callee;
              if (
                callee.type === "MemberExpression" &&
                !callee.computed &&
                callee.property.type === "Identifier" &&
                LOCALE_METHODS.has(callee.property.name)
              )
                context.report({ node, message: MESSAGES.localeMethod });
            },
            ArrayExpression(node) {
              if (isMonthTable(node)) context.report({ node, message: MESSAGES.months });
            },
          };
        },
      },
    },
  };
}
