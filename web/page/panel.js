'use strict';
// The matrix panel: the state comes from the event socket, changes go through the JSON API.
(() => {
  const PORTS = 8;
  const API = '/api/v1';
  const TOKEN_KEY = 'matrix-web-token';
  const RECONNECT_FIRST_MS = 500;
  const RECONNECT_MAX_MS = 8000;

  const state = { link: 'unknown', power: false, routes: new Array(PORTS).fill(null) };
  let tags = { inputs: new Array(PORTS).fill(''), outputs: new Array(PORTS).fill('') };
  let staged = new Map(); // output -> input, in the order they were staged
  let busy = 0;
  let pendingRetry = null;

  const $ = (id) => document.getElementById(id);
  const portName = (kind, n) => {
    const tag = (kind === 'in' ? tags.inputs : tags.outputs)[n - 1];
    const bare = (kind === 'in' ? 'Input' : 'Output') + n;
    return tag ? bare + ' - [' + tag + ']' : bare;
  };

  function say(text) { $('message').textContent = text || ''; }

  async function call(method, path, body) {
    const headers = { 'Content-Type': 'application/json' };
    const token = localStorage.getItem(TOKEN_KEY);
    if (token) headers.Authorization = 'Bearer ' + token;
    const response = await fetch(API + path, {
      method, headers, body: body === undefined ? undefined : JSON.stringify(body),
    });
    let data = {};
    try { data = await response.json(); } catch (e) { data = {}; }
    if (response.status === 401) {
      askToken(() => call(method, path, body));
      throw new Error(data.error ? data.error.message : 'Token needed');
    }
    if (!response.ok) throw new Error(data.error ? data.error.message : response.statusText);
    return data;
  }

  function askToken(retry) {
    pendingRetry = retry;
    $('token-form').hidden = false;
    $('token').focus();
  }

  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    localStorage.setItem(TOKEN_KEY, $('token').value.trim());
    $('token-form').hidden = true;
    const retry = pendingRetry;
    pendingRetry = null;
    if (retry) run(retry);
  });

  async function run(action) {
    busy++;
    say('');
    try { await action(); } catch (e) { say(e.message); } finally { busy--; }
  }

  function buildGrid() {
    const head = $('grid').tHead.rows[0];
    while (head.cells.length > 1) head.deleteCell(1);
    for (let i = 1; i <= PORTS; i++) {
      const th = document.createElement('th');
      th.scope = 'col';
      th.title = portName('in', i);
      th.innerHTML = '';
      th.append('In' + i);
      if (tags.inputs[i - 1]) {
        const tag = document.createElement('span');
        tag.className = 'tag';
        tag.textContent = tags.inputs[i - 1];
        th.append(tag);
      }
      head.append(th);
    }
    const body = $('grid').tBodies[0];
    body.textContent = '';
    for (let o = 1; o <= PORTS; o++) {
      const row = body.insertRow();
      const th = document.createElement('th');
      th.scope = 'row';
      th.title = portName('out', o);
      th.append('Out' + o);
      if (tags.outputs[o - 1]) {
        const tag = document.createElement('span');
        tag.className = 'tag';
        tag.textContent = tags.outputs[o - 1];
        th.append(tag);
      }
      row.append(th);
      for (let i = 1; i <= PORTS; i++) {
        const button = document.createElement('button');
        button.type = 'button';
        button.id = 'x-o' + o + '-i' + i;
        button.textContent = i;
        button.setAttribute('aria-label', portName('out', o) + ' from ' + portName('in', i));
        button.addEventListener('click', () => tap(o, i));
        row.insertCell().append(button);
      }
    }
    paint();
  }

  function paint() {
    const online = state.link === 'online';
    for (let o = 1; o <= PORTS; o++) {
      for (let i = 1; i <= PORTS; i++) {
        const button = $('x-o' + o + '-i' + i);
        if (!button) return;
        button.setAttribute('aria-pressed', String(state.routes[o - 1] === i));
        button.classList.toggle('staged', staged.get(o) === i);
        button.disabled = !online;
      }
    }
    const link = $('link');
    link.dataset.link = state.link;
    link.textContent = state.link === 'online' ? 'Matrix online'
      : state.link === 'offline' ? 'Matrix offline'
      : state.link === 'unreachable' ? 'Service unreachable' : 'Connecting…';
    const power = $('power');
    power.disabled = !online;
    power.setAttribute('aria-pressed', String(state.power));
    power.textContent = state.power ? 'Power: on' : 'Power: off';
    const taking = $('take-mode').checked;
    $('take').hidden = $('clear').hidden = !taking;
    $('take').disabled = $('clear').disabled = staged.size === 0 || !online;
    $('take').textContent = staged.size ? 'Take (' + staged.size + ')' : 'Take';
    for (const button of document.querySelectorAll('#presets button')) button.disabled = !online;
  }

  function tap(output, input) {
    if ($('take-mode').checked) {
      staged.delete(output); // re-staging an output moves it to the end of the salvo
      staged.set(output, input);
      paint();
      return;
    }
    run(async () => {
      await call('PUT', '/outputs/' + output + '/input', { input });
      state.routes[output - 1] = input;
      paint();
    });
  }

  $('take-mode').addEventListener('change', () => { staged.clear(); paint(); });
  $('clear').addEventListener('click', () => { staged.clear(); paint(); });
  $('take').addEventListener('click', () => run(async () => {
    const routes = [...staged].map(([output, input]) => ({ output, input }));
    staged.clear();
    paint();
    const result = await call('POST', '/salvo', { routes });
    if (result.routes) state.routes = result.routes;
    paint();
  }));
  $('power').addEventListener('click', () => run(async () => {
    await call('POST', '/power', { on: !state.power });
  }));

  async function loadPresets() {
    const list = $('presets');
    const data = await call('GET', '/presets');
    list.textContent = '';
    for (const preset of data.presets) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'preset-' + preset.number;
      button.textContent = preset.number + '. ' + preset.name;
      button.setAttribute('aria-label', 'Apply preset ' + preset.number + ', ' + preset.name);
      button.addEventListener('click', () => run(async () => {
        const result = await call('POST', '/presets/' + preset.number + '/apply');
        if (result.routes) state.routes = result.routes;
        paint();
      }));
      item.append(button);
      list.append(item);
    }
    paint();
  }

  function applyStatus(status) {
    state.link = status.link;
    state.power = status.power;
    state.routes = status.routes.slice();
  }

  function onEvent(event) {
    switch (event.event) {
      case 'status': applyStatus(event.status); break;
      case 'link': state.link = event.link; break;
      case 'power': state.power = event.on; break;
      case 'route': state.routes[event.output - 1] = event.input; break;
      default: return;
    }
    paint();
  }

  let reconnectMs = RECONNECT_FIRST_MS;
  function listen() {
    const scheme = location.protocol === 'https:' ? 'wss://' : 'ws://';
    const socket = new WebSocket(scheme + location.host + API + '/events');
    socket.onopen = () => { reconnectMs = RECONNECT_FIRST_MS; };
    socket.onmessage = (message) => onEvent(JSON.parse(message.data));
    socket.onclose = () => {
      state.link = 'unreachable';
      paint();
      setTimeout(listen, reconnectMs);
      reconnectMs = Math.min(reconnectMs * 2, RECONNECT_MAX_MS);
    };
  }

  async function start() {
    try { tags = await call('GET', '/tags'); } catch (e) { say(e.message); }
    buildGrid();
    run(loadPresets);
    listen();
  }
  start();
})();
