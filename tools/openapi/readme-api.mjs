// The README's list of matrix-web's API, made from the OpenAPI document: --write puts it between
// the README's two api markers, --check fails when what is there differs.
//   node readme-api.mjs --write|--check openapi.json README.md
import { readFileSync, writeFileSync } from 'node:fs';
import { loadDocument, METHODS } from './schemas.mjs';

const [mode, documentPath, readmePath] = process.argv.slice(2);
const document = loadDocument(documentPath);
const BEGIN = '<!-- api: made from web/page/openapi.json by tools/openapi/readme-api.mjs -->';
const END = '<!-- api end -->';

const schemaNamed = (ref) => document.components.schemas[ref.split('/').pop()];
// A request body as a short JSON-like picture: {"input": 1-8}.
function picture(schema) {
  if (schema.$ref === '#/components/schemas/Port') return '1-8';
  if (schema.$ref) return picture(schemaNamed(schema.$ref));
  if (schema.type === 'boolean') return 'true/false';
  if (schema.type === 'array') return '[' + picture(schema.items) + ', …]';
  if (schema.type === 'object') {
    return '{' + Object.entries(schema.properties)
      .map(([name, property]) => `"${name}": ${picture(property)}`).join(', ') + '}';
  }
  return schema.type;
}

const rows = ['| method | path | body | what it does |', '|---|---|---|---|'];
const statuses = new Map(); // error answer -> the status it is given with
for (const [route, item] of Object.entries(document.paths)) {
  for (const method of METHODS.filter((m) => item[m] && m !== 'head')) {
    const operation = item[method];
    const body = operation.requestBody?.content['application/json'].schema;
    rows.push(`| \`${method.toUpperCase()}\` | \`${route}\` | ${body ? '`' + picture(body) + '`' : ''} | ` +
      `${operation.summary} |`);
    for (const [status, answer] of Object.entries(operation.responses))
      if (answer.$ref) statuses.set(answer.$ref.split('/').pop(), status);
  }
}
const errors = ['| status | code | when |', '|---|---|---|'];
const listed = new Set();
for (const [name, status] of [...statuses].sort((a, b) => a[1] - b[1])) {
  const [text, codes] = document.components.responses[name].description.split(' Codes: ');
  const row = `| ${status} | ${codes.replace(/\.$/, '').split(', ').map((c) => '`' + c + '`').join(', ')} |`;
  // The same codes with the same status are one row, whatever the body around them.
  if (listed.has(row)) continue;
  listed.add(row);
  errors.push(`${row} ${text} |`);
}
const block = [BEGIN, ...rows, '', 'Every `GET` also answers `HEAD`. Errors are ' +
  '`{"error": {"code": …, "message": …}}`:', '', ...errors, END].join('\n');

const readme = readFileSync(readmePath, 'utf8');
const start = readme.indexOf(BEGIN);
const end = readme.indexOf(END);
if (start < 0 || end < start) {
  console.log(`FAIL: ${readmePath} has no api markers`);
  process.exit(1);
}
const current = readme.slice(start, end + END.length);
if (mode === '--write') {
  writeFileSync(readmePath, readme.slice(0, start) + block + readme.slice(end + END.length));
} else if (current !== block) {
  console.log('FAIL: the README\'s API list differs from the document; run\n' +
    `  node tools/openapi/readme-api.mjs --write ${documentPath} ${readmePath}\nIt should read:\n` + block);
  process.exit(1);
} else {
  console.log('README API list: 1 passed, 0 failed');
}
