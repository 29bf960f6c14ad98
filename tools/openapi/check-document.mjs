// Validates matrix-web's OpenAPI document against the OpenAPI 3.1 schema, and checks what that
// schema leaves open: each operation has its own operationId, every $ref resolves, every schema
// compiles, and servers and the bearer scheme are there.
import { Validator } from '@seriousme/openapi-schema-validator';
import { compileSchemas, loadDocument, METHODS } from './schemas.mjs';

const document = loadDocument(process.argv[2]);
const validator = new Validator();
const result = await validator.validate(document);
const problems = [];
if (!result.valid) problems.push(...result.errors.map((e) => JSON.stringify(e)));
if (validator.version !== '3.1') problems.push('not OpenAPI 3.1 but ' + validator.version);

const ids = new Set();
for (const [route, item] of Object.entries(document.paths)) {
  for (const method of METHODS.filter((m) => item[m])) {
    const id = item[method].operationId;
    if (!id) problems.push(`${method.toUpperCase()} ${route} has no operationId`);
    else if (ids.has(id)) problems.push(`operationId ${id} is used twice`);
    ids.add(id);
  }
}
for (const [, pointer] of JSON.stringify(document).matchAll(/"\$ref":"#\/([^"]+)"/g)) {
  const target = pointer.split('/').reduce((node, key) => node?.[key], document);
  if (target === undefined) problems.push('unresolved $ref #/' + pointer);
}
if (!document.servers?.length) problems.push('no servers');
if (document.components?.securitySchemes?.bearer?.scheme !== 'bearer')
  problems.push('no bearer security scheme');
let schemas = 0;
try {
  schemas = compileSchemas(document).size;
} catch (e) {
  problems.push('a schema does not compile: ' + e.message);
}

for (const problem of problems) console.log('FAIL: ' + problem);
console.log(`${ids.size} operations, ${schemas} schemas: ` +
  (problems.length ? 'invalid' : 'valid OpenAPI ' + validator.version));
process.exit(problems.length ? 1 : 0);
