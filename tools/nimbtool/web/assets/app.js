// The sysop's console in a browser: the nodes of the board, a node's screen, its keys and the
// page's tone. Everything goes over one WebSocket; nothing is fetched from elsewhere. Texts of
// the doors (names, reasons) are always set as text, never as HTML.
"use strict";

const COLUMNS = 80;
const ROWS = 25;

// Scan codes of the PC keyboard for the keys that have no character.
const SCANS = {
  F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68,
  Home: 71, ArrowUp: 72, PageUp: 73, ArrowLeft: 75, ArrowRight: 77, End: 79, ArrowDown: 80,
  PageDown: 81, Insert: 82, Delete: 83,
};
const ALT_SCANS = {
  q: 16, w: 17, e: 18, r: 19, t: 20, y: 21, u: 22, i: 23, o: 24, p: 25,
  a: 30, s: 31, d: 32, f: 33, g: 34, h: 35, j: 36, k: 37, l: 38,
  z: 44, x: 45, c: 46, v: 47, b: 48, n: 49, m: 50,
  1: 120, 2: 121, 3: 122, 4: 123, 5: 124, 6: 125, 7: 126, 8: 127, 9: 128, 0: 129,
};
const CHARACTERS = { Enter: "\r", Backspace: "\b", Escape: "\x1b", Tab: "\t" };
// What the bar's buttons send: Answer is the sysop's C, Refuse another sysop key, Hang up ALT-H.
const BUTTONS = { answer: ["C"], refuse: ["N"], hangup: [ALT_SCANS.h], esc: ["\x1b"] };

const $ = (id) => document.getElementById(id);

const state = {
  socket: null,
  access: "",
  nodes: new Map(),   // node -> its last "node" message
  viewing: 0,
  cells: [],          // the 2000 spans of the screen
  cursor: -1,
  alt: false,
  audio: null,
  tones: new Map(),   // node -> the oscillator that sounds for it
  beeps: 0,
  tonesHeard: 0,
};

// --- The screen -------------------------------------------------------------------------------

function buildScreen() {
  const screen = $("screen");
  for (let row = 0; row < ROWS; ++row) {
    const line = document.createElement("div");
    line.className = "row";
    for (let column = 0; column < COLUMNS; ++column) {
      const cell = document.createElement("span");
      cell.textContent = " ";
      cell.className = "f7 b0";
      line.appendChild(cell);
      state.cells.push(cell);
    }
    screen.appendChild(line);
  }
}

function attributeClass(attribute) {
  const blink = (attribute & 0x80) !== 0;
  return "f" + (attribute & 0x0f) + " b" + ((attribute >> 4) & 0x07) + (blink ? " blink" : "");
}

function applyScreen(message) {
  if (message.full) {
    for (const cell of state.cells) {
      cell.textContent = " ";
      cell.className = "f7 b0";
    }
  }
  for (const [first, attribute, text] of message.runs) {
    const className = attributeClass(attribute);
    let index = first;
    for (const character of text) {
      const cell = state.cells[index++];
      if (!cell) break;
      cell.textContent = character;
      cell.className = className;
    }
  }
  if (state.cursor >= 0 && state.cells[state.cursor]) {
    state.cells[state.cursor].classList.remove("cursor");
  }
  const [column, row] = message.cursor;
  state.cursor = row * COLUMNS + column;
  if (state.cells[state.cursor]) state.cells[state.cursor].classList.add("cursor");
  document.body.dataset.screenNode = String(message.node);
}

// The whole 80 x 25 screen fits the width of the window, a phone's included.
function fitScreen() {
  const screen = $("screen");
  screen.style.transform = "none";
  const natural = screen.offsetWidth;
  const naturalHeight = screen.offsetHeight;
  const box = $("screen-box");
  const bar = $("bar");
  const head = $("console-head");
  const header = document.querySelector("header");
  const spareHeight = window.innerHeight - header.offsetHeight - head.offsetHeight -
    bar.offsetHeight - ($("banner").hidden ? 0 : $("banner").offsetHeight) - 8;
  const scale = Math.min(box.clientWidth / natural, Math.max(spareHeight, 50) / naturalHeight);
  screen.style.transform = "scale(" + scale + ")";
  box.style.height = Math.ceil(naturalHeight * scale) + "px";
}

// --- The nodes --------------------------------------------------------------------------------

function describe(node) {
  switch (node.state) {
    case "idle": return "idle";
    case "door": return "in the door";
    case "paging": return node.page && node.page.kind === "emergency" ? "EMERGENCY PAGE" : "PAGING";
    case "chat": return "in chat";
  }
  return node.state;
}

function timeOf(milliseconds) {
  if (milliseconds === null || milliseconds === undefined) return "";
  return new Date(milliseconds).toLocaleTimeString();
}

function renderNode(node) {
  let item = document.querySelector('#nodes li[data-node="' + node.node + '"]');
  if (!item) {
    item = document.createElement("li");
    item.dataset.node = String(node.node);
    item.addEventListener("click", () => view(node.node));
    const list = $("nodes");
    const after = [...list.children].find((other) => Number(other.dataset.node) > node.node);
    list.insertBefore(item, after || null);
  }
  item.dataset.state = node.state;
  item.replaceChildren();
  const what = document.createElement("span");
  what.className = "what";
  what.textContent = "Node " + node.node + ": " + describe(node);
  item.appendChild(what);
  if (node.name !== null) {
    const detail = document.createElement("span");
    detail.className = "detail name";
    detail.textContent = node.name + (node.minutes !== null ? " \u2014 " + node.minutes + " min left" : "");
    item.appendChild(detail);
  }
  if (node.page) {
    const page = document.createElement("span");
    page.className = "reason";
    const since = timeOf(node.page.since);
    page.textContent = (since ? "since " + since + ": " : "") + node.page.reason;
    item.appendChild(page);
  }
  if (node.state !== "idle" && node.activity) {
    const activity = document.createElement("span");
    activity.className = "detail activity";
    activity.textContent = node.activity;
    item.appendChild(activity);
  }
}

function takeNode(node) {
  const before = state.nodes.get(node.node);
  state.nodes.set(node.node, node);
  renderNode(node);
  if (node.state === "paging" && (!before || before.state !== "paging")) {
    pageStarted(node);
  } else if (node.state === "paging" && $("banner").dataset.node === String(node.node)) {
    $("banner-text").textContent = pageText(node);  // the reason may come after the start
  }
  if (node.state !== "paging" && before && before.state === "paging") pageOver(node);
  if (node.node === state.viewing) showTitle();
}

function pageText(node) {
  return "Node " + node.node + ": " + (node.name || "a caller") + " pages" +
    (node.page && node.page.reason ? ": " + node.page.reason : "");
}

function pageStarted(node) {
  const text = pageText(node);
  $("banner-text").textContent = text;
  $("banner").dataset.node = String(node.node);
  $("banner").hidden = false;
  if ("Notification" in window && Notification.permission === "granted") {
    try {
      const notice = new Notification("A caller pages", { body: text, tag: "page-" + node.node });
      notice.onclick = () => { window.focus(); view(node.node); };
    } catch (e) { /* some browsers take notifications from a service worker only */ }
  }
  if (state.viewing === node.node) fitScreen();
}

function pageOver(node) {
  if ($("banner").dataset.node === String(node.node)) $("banner").hidden = true;
}

function showTitle() {
  const node = state.nodes.get(state.viewing);
  $("console-title").textContent = node ? "Node " + node.node + ": " + describe(node) +
    (node.name ? " \u2014 " + node.name : "") : "";
}

function view(node) {
  state.viewing = node;
  document.body.dataset.view = String(node);
  $("list").hidden = node !== 0;
  $("console").hidden = node === 0;
  send({ t: "view", node: node });
  if (node !== 0) {
    showTitle();
    fitScreen();
    $("screen").focus();
  }
}

// --- The tone ---------------------------------------------------------------------------------

// Browsers let a page sound only once it has been touched.
function unlockAudio() {
  if (!state.audio) {
    const Context = window.AudioContext || window.webkitAudioContext;
    if (Context) state.audio = new Context();
  }
  if (state.audio && state.audio.state === "suspended") state.audio.resume();
}

function toneOff(node) {
  const oscillator = state.tones.get(node);
  if (!oscillator) return;
  state.tones.delete(node);
  try { oscillator.stop(); } catch (e) { /* already stopped */ }
  oscillator.disconnect();
}

function takeTone(message) {
  toneOff(message.node);
  if (message.hz === 0) return;
  state.tonesHeard += 1;
  document.body.dataset.tones = String(state.tonesHeard);
  if (!state.audio || $("mute").checked) return;
  const oscillator = state.audio.createOscillator();
  const gain = state.audio.createGain();
  oscillator.type = "square";
  oscillator.frequency.value = message.hz;
  gain.gain.value = 0.08;
  oscillator.connect(gain).connect(state.audio.destination);
  oscillator.start();
  state.tones.set(message.node, oscillator);
  state.beeps += 1;
  document.body.dataset.beeps = String(state.beeps);
}

// --- The keys ---------------------------------------------------------------------------------

function send(message) {
  if (state.socket && state.socket.readyState === WebSocket.OPEN) {
    state.socket.send(JSON.stringify(message));
  }
}

function sendKeys(keys) {
  if (state.viewing === 0 || state.access !== "sysop" || keys.length === 0) return;
  send({ t: "keys", node: state.viewing, keys: keys });
}

function setAlt(on) {
  state.alt = on;
  $("alt").setAttribute("aria-pressed", on ? "true" : "false");
}

// The key of a keyboard event as the door's: a string of characters or a scan code.
function keyOf(event) {
  if ((event.altKey || state.alt) && !event.ctrlKey && event.key.length === 1) {
    const scan = ALT_SCANS[event.key.toLowerCase()];
    return scan === undefined ? null : scan;
  }
  if (event.key in SCANS) return SCANS[event.key];
  if (event.key in CHARACTERS) return CHARACTERS[event.key];
  if (event.ctrlKey && !event.altKey && event.key.length === 1) {
    const code = event.key.toUpperCase().charCodeAt(0);
    return code >= 64 && code <= 95 ? String.fromCharCode(code - 64) : null;
  }
  if (event.key.length === 1 && !event.metaKey) return event.key;
  return null;
}

function onKeyDown(event) {
  if (state.viewing === 0 || event.isComposing) return;
  const onTyping = event.target === $("typing");
  // Characters typed into the phone's field come through its input event.
  if (onTyping && event.key.length === 1 && !event.altKey && !event.ctrlKey && !state.alt) return;
  const key = keyOf(event);
  if (key === null) return;
  event.preventDefault();
  sendKeys([key]);
  if (state.alt) setAlt(false);
}

function onTypingInput() {
  const field = $("typing");
  const text = field.value;
  field.value = "";
  if (!text) return;
  if (state.alt) {
    const scan = ALT_SCANS[text[0].toLowerCase()];
    setAlt(false);
    if (scan !== undefined) sendKeys([scan]);
    return;
  }
  sendKeys([text]);
}

// --- The connection ---------------------------------------------------------------------------

function take(message) {
  switch (message.t) {
    case "hello":
      state.access = message.access;
      document.body.dataset.access = message.access;
      if (message.access !== "sysop") document.body.classList.add("view-only");
      break;
    case "node": takeNode(message); break;
    case "screen": if (message.node === state.viewing) applyScreen(message); break;
    case "tone": takeTone(message); break;
    case "bell": break;
  }
}

function connect() {
  const scheme = location.protocol === "https:" ? "wss://" : "ws://";
  const socket = new WebSocket(scheme + location.host + "/ws");
  state.socket = socket;
  socket.onopen = () => {
    document.body.dataset.connected = "1";
    $("status").textContent = "connected";
    if (state.viewing !== 0) send({ t: "view", node: state.viewing });
  };
  socket.onmessage = (event) => {
    try { take(JSON.parse(event.data)); } catch (e) { /* a message of a later server */ }
  };
  socket.onclose = () => {
    document.body.dataset.connected = "0";
    $("status").textContent = "disconnected; trying again";
    for (const node of state.tones.keys()) toneOff(node);
    setTimeout(connect, 3000);
  };
}

function start() {
  buildScreen();
  document.addEventListener("keydown", onKeyDown);
  for (const gesture of ["pointerdown", "keydown", "touchstart"]) {
    document.addEventListener(gesture, unlockAudio, { passive: true });
  }
  $("typing").addEventListener("input", onTypingInput);
  $("back").addEventListener("click", () => view(0));
  $("alt").addEventListener("click", () => setAlt(!state.alt));
  $("pages").addEventListener("change", () => {
    const scan = Number($("pages").value);
    $("pages").value = "";
    if (scan) sendKeys([scan]);
  });
  for (const button of document.querySelectorAll("#bar button[data-send]")) {
    button.addEventListener("click", () => sendKeys(BUTTONS[button.dataset.send]));
  }
  $("mute").addEventListener("change", () => {
    if ($("mute").checked) for (const node of [...state.tones.keys()]) toneOff(node);
  });
  $("notify").addEventListener("click", () => {
    if ("Notification" in window) Notification.requestPermission();
  });
  $("banner-open").addEventListener("click", () => {
    $("banner").hidden = true;
    view(Number($("banner").dataset.node));
  });
  $("banner-close").addEventListener("click", () => { $("banner").hidden = true; });
  window.addEventListener("resize", () => { if (state.viewing !== 0) fitScreen(); });
  connect();
}

document.addEventListener("DOMContentLoaded", start);
