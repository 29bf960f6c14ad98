// Checks every answer the API tests received (a transcript, one JSON object a line) against
// matrix-web's OpenAPI document: the path and method are described, the status is one the
// operation lists, the body matches that answer's schema, the required headers are there; each
// WebSocket message matches the Event schema.
//   node check-transcript.mjs openapi.json transcript.jsonl
import { readFileSync } from 'node:fs';
import { compileSchemas, loadDocument, templateOf } from './schemas.mjs';

const document = loadDocument(process.argv[2]);
const lines = readFileSync(process.argv[3], 'utf8').split('\n').filter((line) => line.trim());
const schemas = compileSchemas(document);
const problems = [];
const seen = new Set();

const headersOf = (head) => {
  const headers = new Map();
  for (const line of head.split('\r\n').slice(1)) {
    const colon = line.indexOf(':');
    if (colon > 0) headers.set(line.slice(0, colon).trim().toLowerCase(), line.slice(colon + 1).trim());
  }
  return headers;
};
const responseOf = (answer) => (answer.$ref
  ? document.components.responses[answer.$ref.split('/').pop()] : answer);

function checkBody(key, body, where) {
  const validate = schemas.get(key);
  if (!validate) return;
  if (!validate(body)) problems.push(`${where}: ${JSON.stringify(validate.errors)} in ${JSON.stringify(body)}`);
}

for (const line of lines) {
  const entry = JSON.parse(line);
  if (entry.event !== undefined) {
    checkBody('#Event', JSON.parse(entry.event), 'event ' + entry.event);
    seen.add('event ' + JSON.parse(entry.event).event);
    continue;
  }
  const method = entry.method.toLowerCase();
  const path = entry.path.split('?')[0];
  // The page's own files are not the API.
  if (!path.startsWith('/api/')) continue;
  const where = `${entry.method} ${entry.path} -> ${entry.status}`;
  let body = null;
  try {
    body = entry.body ? JSON.parse(entry.body) : null;
  } catch (e) {
    problems.push(`${where}: the body is not JSON: ${entry.body.slice(0, 80)}`);
    continue;
  }
  const route = templateOf(document, path);
  const item = route && document.paths[route];
  // Outside the description only "not found" and "method not allowed" are answers.
  if (!item) {
    if (entry.status !== 404) problems.push(`${where}: the path is not described`);
    checkBody('#ErrorAnswer', body, where);
    continue;
  }
  if (!item[method]) {
    if (entry.status !== 405) problems.push(`${where}: the method is not described`);
    checkBody('#ErrorAnswer', body, where);
    continue;
  }
  const answer = item[method].responses[String(entry.status)];
  if (!answer) {
    problems.push(`${where}: status ${entry.status} is not described for ${method} ${route}`);
    continue;
  }
  seen.add(`${method} ${route} ${entry.status}`);
  const headers = headersOf(entry.head);
  for (const [name, header] of Object.entries(responseOf(answer).headers ?? {}))
    if (header.required && !headers.has(name.toLowerCase())) problems.push(`${where}: no ${name} header`);
  if (method === 'head') {
    if (entry.body) problems.push(`${where}: a HEAD answer has a body`);
    continue;
  }
  if (responseOf(answer).content?.['application/json']) {
    if (!/^application\/json/.test(headers.get('content-type') ?? ''))
      problems.push(`${where}: Content-Type is ${headers.get('content-type')}`);
    checkBody(`${method} ${route} ${entry.status}`, body, where);
  }
}

for (const problem of problems) console.log('FAIL: ' + problem);
console.log(`${lines.length} answers and events checked, ${seen.size} kinds: ` +
  `${lines.length - problems.length} passed, ${problems.length} failed`);
process.exit(problems.length || !lines.length ? 1 : 0);
