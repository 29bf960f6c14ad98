'use strict';
// The matrix panel: the state comes from the event socket, changes go through the JSON API.
(() => {
  const PORTS = 8;
  // Relative, so that the panel works wherever it is served (a proxy may put it under /matrix/).
  const API = 'api/v1';
  const TOKEN_KEY = 'matrix-web-token';
  const RECONNECT_FIRST_MS = 500;
  const RECONNECT_MAX_MS = 8000;
  const SWITCHES = [['ir', 'IR remote'], ['keys', 'Front-panel keys'], ['beeper', 'Beeper'],
    ['apm', 'Auto power-off']];

  const state = {
    link: 'unknown', power: null, routes: new Array(PORTS).fill(null), device: null,
    connections: { inputs: new Array(PORTS).fill(null), outputs: new Array(PORTS).fill(null) },
    switches: {},
  };
  let tags = { inputs: new Array(PORTS).fill(''), outputs: new Array(PORTS).fill('') };
  const staged = new Map(); // output -> input, in the order they were staged
  let busy = 0;
  let pendingRetry = null;

  class TokenNeeded extends Error {}

  const $ = (id) => document.getElementById(id);
  const online = () => state.link === 'online';
  const tagOf = (kind, n) => (kind === 'In' ? tags.inputs : tags.outputs)[n - 1] || '';
  // The desktop program's form: "In3 - [Laptop]", or "In3" for a port without a tag.
  const fullName = (kind, n) => (tagOf(kind, n) ? kind + n + ' - [' + tagOf(kind, n) + ']' : kind + n);
  const signalText = (known) => (known === true ? 'signal' : known === false ? 'no signal'
    : 'signal not known');

  function say(text, kind) {
    const message = $('message');
    message.textContent = text || '';
    message.dataset.kind = kind || '';
  }

  async function call(method, path, body) {
    const headers = { 'Content-Type': 'application/json' };
    const token = sessionStorage.getItem(TOKEN_KEY);
    if (token) headers.Authorization = 'Bearer ' + token;
    let response;
    try {
      response = await fetch(API + path, {
        method, headers, body: body === undefined ? undefined : JSON.stringify(body),
      });
    } catch (e) {
      throw new Error('The service cannot be reached.');
    }
    let data = {};
    try { data = await response.json(); } catch (e) { data = {}; }
    const message = data.error ? data.error.message : response.statusText;
    if (response.status === 401) throw new TokenNeeded(message);
    if (!response.ok) throw new Error(message);
    return data;
  }

  // Runs one user action with its text on the busy line; a refusal for want of the token asks
  // for it and runs the action again once it is given.
  async function run(what, action) {
    busy++;
    say(what + '…', 'busy');
    try {
      await action();
      if (busy === 1) say('');
    } catch (e) {
      if (e instanceof TokenNeeded) askToken(() => run(what, action));
      say(what + ': ' + e.message, 'bad');
    } finally {
      busy--;
    }
  }

  function askToken(retry) {
    pendingRetry = retry;
    $('token-form').hidden = false;
    $('token').value = '';
    $('token').focus();
  }

  $('token-form').addEventListener('submit', (event) => {
    event.preventDefault();
    // Kept for this browser session only: the token is the key to the matrix.
    sessionStorage.setItem(TOKEN_KEY, $('token').value.trim());
    $('token-form').hidden = true;
    const retry = pendingRetry;
    pendingRetry = null;
    if (retry) retry();
  });

  function portLabel(kind, n) {
    const label = document.createElement('span');
    label.className = 'port';
    label.title = fullName(kind, n);
    const sig = document.createElement('span');
    sig.className = 'sig';
    sig.id = 'sig-' + kind.toLowerCase() + n;
    sig.setAttribute('role', 'img');
    const name = document.createElement('b');
    name.textContent = kind + n;
    label.append(sig, name);
    if (tagOf(kind, n)) {
      const tag = document.createElement('span');
      tag.className = 'tag';
      tag.textContent = tagOf(kind, n);
      label.append(tag);
    }
    return label;
  }

  function buildRouting() {
    const head = $('inputs');
    while (head.children.length > 1) head.lastChild.remove();
    for (let i = 1; i <= PORTS; i++) head.append(portLabel('In', i));
    const list = $('outputs');
    list.textContent = '';
    for (let o = 1; o <= PORTS; o++) {
      const row = document.createElement('li');
      row.className = 'output';
      const chosen = document.createElement('span');
      chosen.className = 'chosen';
      chosen.id = 'chosen-' + o;
      const choices = document.createElement('span');
      choices.className = 'choices';
      choices.setAttribute('role', 'group');
      choices.setAttribute('aria-label', fullName('Out', o));
      for (let i = 1; i <= PORTS; i++) {
        const button = document.createElement('button');
        button.type = 'button';
        button.id = 'x-o' + o + '-i' + i;
        button.textContent = i;
        button.title = fullName('In', i);
        button.setAttribute('aria-label', fullName('Out', o) + ' from ' + fullName('In', i));
        button.addEventListener('click', () => tap(o, i));
        choices.append(button);
      }
      row.append(portLabel('Out', o), chosen, choices);
      list.append(row);
    }
    paint();
  }

  function paintSignal(id, known) {
    const sig = $(id);
    if (!sig) return;
    sig.dataset.signal = known === null || known === undefined ? 'unknown' : String(known);
    sig.setAttribute('aria-label', signalText(known));
    sig.title = signalText(known);
  }

  function paintRouting() {
    for (let o = 1; o <= PORTS; o++) {
      const input = state.routes[o - 1];
      const chosen = $('chosen-' + o);
      if (!chosen) return;
      chosen.textContent = input ? '← ' + fullName('In', input) : '← not known';
      chosen.title = chosen.textContent;
      for (let i = 1; i <= PORTS; i++) {
        const button = $('x-o' + o + '-i' + i);
        button.setAttribute('aria-pressed', String(input === i));
        button.classList.toggle('staged', staged.get(o) === i);
        button.disabled = !online();
      }
      paintSignal('sig-out' + o, state.connections.outputs[o - 1]);
      paintSignal('sig-in' + o, state.connections.inputs[o - 1]);
    }
    const taking = $('take-mode').checked;
    $('take').hidden = $('clear').hidden = !taking;
    $('take').disabled = $('clear').disabled = staged.size === 0 || !online();
    $('take').textContent = staged.size ? 'Take (' + staged.size + ')' : 'Take';
  }

  function paintDevice() {
    const device = state.device;
    const rows = [
      ['Link', state.link],
      ['Power', state.power === null ? 'not known' : state.power ? 'on' : 'off'],
      ['Type', device ? device.type : 'not known'],
      ['Firmware', device ? device.version : 'not known'],
      ['Ports', device ? device.inputs + ' in, ' + device.outputs + ' out' : 'not known'],
    ];
    const list = $('device');
    list.textContent = '';
    for (const [term, value] of rows) {
      const dt = document.createElement('dt');
      dt.textContent = term;
      const dd = document.createElement('dd');
      dd.textContent = value;
      list.append(dt, dd);
    }
    for (const [name, label] of SWITCHES) {
      const button = $('switch-' + name);
      const on = state.switches[name];
      button.setAttribute('aria-pressed', String(on === true));
      button.textContent = label + ': ' + (on === true ? 'on' : on === false ? 'off' : 'not known');
      button.title = button.textContent;
      button.disabled = !online();
    }
    $('refresh').disabled = !online();
  }

  function paint() {
    const link = $('link');
    link.dataset.link = state.link;
    link.textContent = state.link === 'online' ? 'Matrix online'
      : state.link === 'offline' ? 'Matrix offline'
      : state.link === 'unreachable' ? 'Service unreachable' : 'Connecting…';
    const power = $('power');
    power.disabled = !online();
    power.setAttribute('aria-pressed', String(state.power === true));
    power.textContent = state.power === null ? 'Power: ?' : state.power ? 'Power: on' : 'Power: off';
    for (const button of document.querySelectorAll('#presets button')) button.disabled = !online();
    paintRouting();
    paintDevice();
  }

  function tap(output, input) {
    if ($('take-mode').checked) {
      staged.delete(output); // re-staging an output moves it to the end of the salvo
      staged.set(output, input);
      paint();
      return;
    }
    run(fullName('Out', output) + ' from ' + fullName('In', input), async () => {
      await call('PUT', '/outputs/' + output + '/input', { input });
      state.routes[output - 1] = input;
      paint();
    });
  }

  $('take-mode').addEventListener('change', () => { staged.clear(); paint(); });
  $('clear').addEventListener('click', () => { staged.clear(); paint(); });
  $('take').addEventListener('click', () => {
    const routes = [...staged].map(([output, input]) => ({ output, input }));
    staged.clear();
    paint();
    run('Take', async () => {
      const result = await call('POST', '/salvo', { routes });
      if (result.routes) state.routes = result.routes;
      paint();
    });
  });

  function setPower(on) {
    run(on ? 'Power on' : 'Power off', () => call('POST', '/power', { on }));
  }
  // Switching off darkens every output: it is asked for twice, never done by one stray tap.
  $('power').addEventListener('click', () => {
    if (state.power === true) $('power-confirm').showModal();
    else setPower(true);
  });
  $('power-off').addEventListener('click', () => { $('power-confirm').close(); setPower(false); });
  $('power-keep').addEventListener('click', () => $('power-confirm').close());

  $('refresh').addEventListener('click', () => run('Refresh', async () => {
    applyStatus(await call('POST', '/device/refresh'));
    paint();
  }));

  function buildSwitches() {
    const list = $('switches');
    for (const [name, label] of SWITCHES) {
      const item = document.createElement('li');
      const button = document.createElement('button');
      button.type = 'button';
      button.id = 'switch-' + name;
      button.addEventListener('click', () => {
        const on = state.switches[name] !== true;
        run(label + (on ? ' on' : ' off'), async () => {
          state.switches = await call('PUT', '/switches/' + name, { on });
          paint();
        });
      });
      item.append(button);
      list.append(item);
    }
  }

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
      button.title = button.textContent;
      button.setAttribute('aria-label', 'Apply preset ' + preset.number + ', ' + preset.name);
      button.addEventListener('click', () => run('Preset ' + preset.name, async () => {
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
    state.connections = status.connections;
    state.switches = status.switches;
    state.device = status.device;
  }

  function onEvent(event) {
    switch (event.event) {
      case 'status': applyStatus(event.status); break;
      case 'link': state.link = event.link; break;
      case 'power': state.power = event.known === false ? null : event.on; break;
      case 'route': state.routes[event.output - 1] = event.input; break;
      case 'connection': state.connections[event.kind + 's'][event.port - 1] = event.connected; break;
      case 'switch': state.switches[event.name] = event.on; break;
      case 'device': state.device = event.device; break;
      default: return;
    }
    paint();
  }

  let reconnectMs = RECONNECT_FIRST_MS;
  function listen() {
    const url = new URL(API + '/events', location.href);
    url.protocol = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const socket = new WebSocket(url.href);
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
    buildSwitches();
    try { tags = await call('GET', '/tags'); } catch (e) { say('Tags: ' + e.message, 'bad'); }
    buildRouting();
    run('Presets', loadPresets);
    listen();
  }
  start();
})();
