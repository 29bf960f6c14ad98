// The JSON schemas of matrix-web's OpenAPI document, compiled with Ajv (JSON Schema 2020-12, the
// dialect of OpenAPI 3.1), and the operation a request reached.
import Ajv2020 from 'ajv/dist/2020.js';
import { readFileSync } from 'node:fs';

export const METHODS = ['get', 'head', 'put', 'post', 'delete', 'patch', 'options'];

export function loadDocument(path) {
  return JSON.parse(readFileSync(path, 'utf8'));
}

// Compiles every schema of `document`: one that does not compile is an error in the document.
export function compileSchemas(document) {
  // The component schemas become one schema of their own, with the document's references to
  // them pointed there.
  const pointTo = (node) => JSON.parse(JSON.stringify(node).replaceAll(
    '"#/components/schemas/', '"components#/$defs/'));
  const ajv = new Ajv2020({ strict: true, allErrors: true });
  ajv.addKeyword('x-websocket-messages');
  ajv.addSchema({ $id: 'components', $defs: pointTo(document.components.schemas) });
  const compiled = new Map();
  const compile = (key, schema) => compiled.set(key, ajv.compile(pointTo(schema)));
  for (const name of Object.keys(document.components.schemas))
    compile('#' + name, { $ref: 'components#/$defs/' + name });
  const responseOf = (answer) => (answer.$ref
    ? document.components.responses[answer.$ref.split('/').pop()] : answer);
  for (const [route, item] of Object.entries(document.paths)) {
    for (const method of METHODS.filter((m) => item[m])) {
      for (const [status, answer] of Object.entries(item[method].responses)) {
        const schema = responseOf(answer).content?.['application/json']?.schema;
        if (schema) compile(`${method} ${route} ${status}`, schema);
      }
    }
  }
  return compiled;
}

// The path template of `document` that `path` (a request's path, no query) matches.
// Templates with fewer parameters go first: /presets/by-name/{name} before /presets/{preset}/apply.
export function templateOf(document, path) {
  const parameters = (route) => route.split('{').length;
  const routes = Object.keys(document.paths).sort((a, b) => parameters(a) - parameters(b));
  for (const route of routes) {
    const pattern = '^' + route.replace(/[.]/g, '\\.').replace(/\{[^}]+\}/g, '[^/]+') + '$';
    if (new RegExp(pattern).test(path)) return route;
  }
  return null;
}
