/*
 * Holds a complete web page for remote control and hands it out as one constant text. Styles,
 * script and logo are part of the text, and the script reaches the program only through relative
 * /api paths. It asks for the status every 500 ms and the cues every 5 s and keeps the last status
 * in one model object. A draw loop paints playhead and state from that model on each animation
 * frame, while buttons, keys and slider send POST requests.
 */
#include "control/live_control_page.hpp"

namespace glowmere::control {
namespace {

// The raw string ends at the first closing parenthesis followed by page and a quote, so that
// sequence must not occur in the page. Whatever stands inside is sent to the browser. Between
// polls the script advances a running playhead itself: position 10000 sampled 300 ms ago is drawn
// as 10300, capped at the duration. timeCode cuts and does not round, so 83456 ms reads 1:23.4. A
// click a quarter along the track of a 120000 ms sequence seeks to 30000. Slider moves are sent
// after 40 ms without another, and a poll does not move the slider during a drag.
constexpr std::string_view kPage = R"page(<!DOCTYPE html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1, viewport-fit=cover">
<title>Glowmere Studio — Live Control</title>
<style>
:root {
  --hintergrund: #1e1e1e;
  --oberflaeche: #262626;
  --oberflaeche-hell: #303030;
  --oberflaeche-hover: #3a3a3a;
  --rand: #444444;
  --rand-hell: #555555;
  --akzent: #d4d4d4;
  --akzent-hell: #e8e8e8;
  --akzent-gedaempft: #a0a0a0;
  --text: #ececec;
  --text-gedaempft: #999999;
  --text-dunkel: #666666;
  --erfolg: #4ade80;
  --warnung: #fbbf24;
  --fehler: #f87171;
  --toolbar: #222222;
  --panel-kopf: #2a2a2a;
}
* { box-sizing: border-box; }
html, body { margin: 0; padding: 0; }
body {
  background: var(--hintergrund);
  color: var(--text);
  font: 12px/1.4 Inter, system-ui, -apple-system, "Segoe UI", Roboto, "Helvetica Neue", Arial, sans-serif;
  -webkit-font-smoothing: antialiased;
  min-height: 100vh;
  padding-bottom: env(safe-area-inset-bottom);
}
.num, .tc, .pct, .cue-num, #cueCount { font-variant-numeric: tabular-nums; }
button {
  font: inherit; color: var(--text); background: var(--oberflaeche-hell);
  border: 1px solid var(--rand); border-radius: 4px; padding: 6px 10px; cursor: pointer;
  display: inline-flex; align-items: center; gap: 6px;
}
button:hover { background: var(--oberflaeche-hover); border-color: var(--rand-hell); }
button:focus-visible, input:focus-visible, summary:focus-visible { outline: 1px solid var(--akzent); outline-offset: 1px; }
svg.icon { width: 14px; height: 14px; flex: none; fill: none; stroke: currentColor; stroke-width: 2; stroke-linecap: round; stroke-linejoin: round; }
input[type=text], input[type=password], input[type=search] {
  font: inherit; color: var(--text); background: var(--hintergrund);
  border: 1px solid var(--rand); border-radius: 4px; padding: 5px 8px; min-width: 0;
}
input::placeholder { color: var(--text-dunkel); }

/* header bar */
.bar {
  height: 40px; display: flex; align-items: center; gap: 10px; padding: 0 12px;
  padding-left: max(12px, env(safe-area-inset-left)); padding-right: max(12px, env(safe-area-inset-right));
  background: var(--toolbar); border-bottom: 1px solid var(--rand); position: sticky; top: 0; z-index: 5;
}
.brand { display: flex; align-items: center; gap: 8px; flex: 1; min-width: 0; }
.brand img { width: 22px; height: 22px; border-radius: 5px; display: block; }
.brand .name { font-weight: 600; font-size: 12px; line-height: 1.1; white-space: nowrap; }
.brand .sub { font-size: 9px; letter-spacing: .08em; text-transform: uppercase; color: var(--text-gedaempft); line-height: 1.1; }
.conn { display: flex; align-items: center; gap: 6px; color: var(--text-gedaempft); white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.divider { width: 1px; height: 20px; background: var(--rand); }
.icon-btn { padding: 5px; }
.dot { width: 8px; height: 8px; border-radius: 50%; background: var(--text-dunkel); flex: none; display: inline-block; }
.conn .dot.up { background: var(--erfolg); animation: pulse 2.4s ease-in-out infinite; }
.conn .dot.down { background: var(--fehler); }
@keyframes pulse { 0%, 100% { opacity: 1; } 50% { opacity: .35; } }

/* layout */
main { max-width: 1120px; margin: 0 auto; padding: 12px; padding-left: max(12px, env(safe-area-inset-left)); padding-right: max(12px, env(safe-area-inset-right)); }
.columns { display: grid; grid-template-columns: 1.15fr 1fr; gap: 12px; margin-bottom: 12px; }
@media (max-width: 799px) { .columns { grid-template-columns: 1fr; } }
.panel { background: var(--oberflaeche); border: 1px solid var(--rand); border-radius: 6px; overflow: hidden; }
.panel-head {
  background: var(--panel-kopf); border-bottom: 1px solid var(--rand); padding: 8px 12px;
  display: flex; align-items: center; gap: 8px; min-height: 36px;
}
.panel-head h2 { margin: 0; font-size: 12px; font-weight: 600; }
.panel-body { padding: 12px; }

/* playback */
.row { display: flex; align-items: center; gap: 8px; }
.spread { justify-content: space-between; }
.chip {
  display: inline-flex; align-items: center; gap: 6px; padding: 3px 8px; border-radius: 4px;
  background: var(--oberflaeche-hell); border: 1px solid var(--rand); color: var(--text-gedaempft);
}
.chip.running { color: var(--erfolg); }
.chip.running .dot { background: var(--erfolg); animation: pulse 1.6s ease-in-out infinite; }
.chip.paused { color: var(--warnung); }
.chip.paused .dot { background: var(--warnung); }
.tc { font-size: 16px; font-weight: 600; letter-spacing: .02em; }
.track {
  margin: 12px 0 6px; height: 8px; border-radius: 4px; background: var(--oberflaeche-hell);
  border: 1px solid var(--rand); overflow: hidden; cursor: pointer; position: relative;
}
.track.disabled { opacity: .4; cursor: default; }
.track .fill { height: 100%; width: 0; background: var(--akzent-gedaempft); }
.hint { min-height: 17px; color: var(--text-gedaempft); }
.transport { display: flex; gap: 8px; margin-top: 8px; }
.transport button { flex: 1; justify-content: center; padding: 8px 10px; }
.transport button.on { border-color: var(--erfolg); color: var(--erfolg); }
#btnStop:hover { color: var(--fehler); border-color: var(--fehler); }

/* brightness */
.sun { color: var(--akzent-gedaempft); }
.sun.full { color: var(--akzent-hell); }
.sun svg.icon { width: 18px; height: 18px; }
.pct { margin-left: auto; font-size: 16px; font-weight: 600; }
.label { color: var(--text-gedaempft); }
input[type=range] {
  -webkit-appearance: none; appearance: none; width: 100%; margin: 14px 0; height: 6px; border-radius: 3px;
  background: linear-gradient(to right, var(--akzent) var(--fill, 100%), var(--oberflaeche-hell) var(--fill, 100%));
  border: 1px solid var(--rand); outline: none;
}
input[type=range]::-webkit-slider-thumb {
  -webkit-appearance: none; appearance: none; width: 16px; height: 16px; border-radius: 50%;
  background: var(--akzent-hell); border: 1px solid var(--rand-hell); cursor: pointer;
}
input[type=range]::-moz-range-thumb { width: 16px; height: 16px; border-radius: 50%; background: var(--akzent-hell); border: 1px solid var(--rand-hell); cursor: pointer; }
.presets { display: grid; grid-template-columns: repeat(5, 1fr); gap: 6px; }
.presets button { justify-content: center; padding: 6px 4px; }

/* cues */
.cues .panel-head { flex-wrap: wrap; }
#cueCount { color: var(--text-gedaempft); }
.pill {
  display: inline-flex; align-items: center; gap: 6px; padding: 2px 8px; border-radius: 10px;
  border: 1px solid var(--rand); background: var(--oberflaeche-hell); max-width: 260px; overflow: hidden;
}
.pill.hidden { display: none; }
.pill .dot { animation: pulse 1.6s ease-in-out infinite; background: var(--erfolg); }
.pill.show .dot { background: var(--warnung); }
.pill .np-label { white-space: nowrap; overflow: hidden; text-overflow: ellipsis; }
.pill .np-kind { color: var(--text-gedaempft); text-transform: uppercase; font-size: 10px; }
#filter { margin-left: auto; width: 180px; }
@media (max-width: 639px) { #filter { display: none; } }
.cue-grid { display: grid; grid-template-columns: repeat(auto-fill, minmax(140px, 1fr)); gap: 8px; padding: 12px; }
.cue-grid .empty { grid-column: 1 / -1; color: var(--text-gedaempft); padding: 16px 4px; text-align: center; }
.cue-card {
  position: relative; overflow: hidden; display: flex; flex-direction: column; align-items: stretch; gap: 4px;
  text-align: left; padding: 10px; min-height: 74px; border-radius: 6px;
  background: var(--oberflaeche-hell); border: 1px solid var(--rand);
}
.cue-card:hover { background: var(--oberflaeche-hover); }
.cue-card.active { background: var(--oberflaeche-hover); border-color: var(--akzent); outline: 1px solid var(--akzent); }
.cue-card.active::before { content: ""; position: absolute; left: 0; top: 0; bottom: 0; width: 3px; background: var(--erfolg); }
.cue-card.active.show::before { background: var(--warnung); }
.cue-card .cue-progress { position: absolute; left: 0; top: 0; bottom: 0; width: 0; background: rgba(251, 191, 36, .12); pointer-events: none; }
.cue-card > *:not(.cue-progress) { position: relative; }
.cue-num { font-size: 10px; letter-spacing: .06em; color: var(--text-gedaempft); }
.cue-label { font-size: 13px; font-weight: 600; white-space: nowrap; overflow: hidden; text-overflow: ellipsis; min-height: 18px; }
.badge { display: inline-flex; align-items: center; gap: 5px; font-size: 10px; letter-spacing: .06em; color: var(--erfolg); margin-top: auto; }
.badge .dot { width: 6px; height: 6px; background: var(--erfolg); }
.cue-card.show .badge { color: var(--warnung); }
.cue-card.show .badge .dot { background: var(--warnung); }
.cue-card.flash::after { content: ""; position: absolute; inset: 0; pointer-events: none; animation: flash .55s ease-out forwards; }
@keyframes flash { from { box-shadow: inset 0 0 0 2px rgba(236, 236, 236, .6), inset 0 0 22px rgba(236, 236, 236, .35); } to { box-shadow: inset 0 0 0 2px rgba(236, 236, 236, 0), inset 0 0 22px rgba(236, 236, 236, 0); } }

/* token */
details.token { margin-top: 12px; background: var(--oberflaeche); border: 1px solid var(--rand); border-radius: 6px; }
details.token summary { cursor: pointer; padding: 10px 12px; display: flex; align-items: center; gap: 8px; color: var(--text-gedaempft); list-style: none; }
details.token summary::-webkit-details-marker { display: none; }
details.token .body { padding: 0 12px 12px; }
details.token .row input { flex: 1; }
details.token p { margin: 8px 0 0; color: var(--text-gedaempft); }
code { font-family: ui-monospace, SFMono-Regular, Menlo, Consolas, monospace; font-size: 11px; background: var(--hintergrund); padding: 1px 4px; border-radius: 4px; }

/* toast */
.toast {
  position: fixed; left: 50%; bottom: calc(16px + env(safe-area-inset-bottom)); transform: translate(-50%, 140%);
  background: var(--oberflaeche); border: 1px solid var(--rand); border-radius: 6px; padding: 8px 14px;
  max-width: calc(100vw - 32px); transition: transform .2s ease, opacity .2s ease; opacity: 0; z-index: 10;
}
.toast.show { transform: translate(-50%, 0); opacity: 1; }
.toast.ok { border-color: var(--erfolg); }
.toast.err { border-color: var(--fehler); color: var(--fehler); }
</style>
</head>
<body>
<header class="bar">
  <div class="brand">
    <img id="logo" alt="">
    <div><div class="name">Glowmere Studio</div><div class="sub">Live Control</div></div>
  </div>
  <div class="conn"><span id="connDot" class="dot down"></span><span id="connText">connecting…</span></div>
  <div class="divider"></div>
  <button id="refresh" class="icon-btn" type="button" title="Refresh cues" aria-label="Refresh cues">
    <svg class="icon" viewBox="0 0 24 24"><path d="M20 11a8 8 0 1 0-2.3 5.7"/><path d="M20 4v7h-7"/></svg>
  </button>
</header>
<main>
  <div class="columns">
    <section class="panel">
      <div class="panel-head"><h2>Playback</h2></div>
      <div class="panel-body">
        <div class="row spread">
          <span id="chip" class="chip"><span class="dot"></span><span id="chipText">No sequence</span></span>
          <span id="timecode" class="tc">0:00.0 / 0:00.0</span>
        </div>
        <div id="track" class="track disabled"><div id="trackFill" class="fill"></div></div>
        <div id="segments" class="hint"></div>
        <div class="transport">
          <button id="btnPlay" type="button" title="Play (Space)"><svg class="icon" viewBox="0 0 24 24"><path d="M7 4l13 8-13 8z"/></svg>Play</button>
          <button id="btnPause" type="button" title="Pause (Space)"><svg class="icon" viewBox="0 0 24 24"><path d="M8 4v16M16 4v16"/></svg>Pause</button>
          <button id="btnStop" type="button" title="Stop (S)"><svg class="icon" viewBox="0 0 24 24"><rect x="5" y="5" width="14" height="14" rx="1"/></svg>Stop</button>
        </div>
      </div>
    </section>
    <section class="panel">
      <div class="panel-head"><h2>Master Brightness</h2></div>
      <div class="panel-body">
        <div class="row">
          <span id="sun" class="sun"><svg class="icon" viewBox="0 0 24 24"><circle cx="12" cy="12" r="4"/><path d="M12 2v2M12 20v2M4.9 4.9l1.4 1.4M17.7 17.7l1.4 1.4M2 12h2M20 12h2M4.9 19.1l1.4-1.4M17.7 6.3l1.4-1.4"/></svg></span>
          <span class="label">Global dimmer</span>
          <span id="pct" class="pct">100%</span>
        </div>
        <input id="slider" type="range" min="0" max="1" step="0.01" value="1" aria-label="Master brightness">
        <div class="presets">
          <button type="button" data-value="0">Black</button>
          <button type="button" data-value="0.25">25%</button>
          <button type="button" data-value="0.5">50%</button>
          <button type="button" data-value="0.75">75%</button>
          <button type="button" data-value="1">Full</button>
        </div>
      </div>
    </section>
  </div>
  <section class="panel cues">
    <div class="panel-head">
      <h2>Cues</h2>
      <span id="cueCount"></span>
      <span id="nowPlaying" class="pill hidden"><span class="dot"></span><span id="npLabel" class="np-label"></span><span id="npKind" class="np-kind"></span></span>
      <input id="filter" type="search" placeholder="Filter cues…" aria-label="Filter cues">
    </div>
    <div id="cueGrid" class="cue-grid"><div class="empty">Loading cues…</div></div>
  </section>
  <details class="token">
    <summary><svg class="icon" viewBox="0 0 24 24"><rect x="5" y="11" width="14" height="10" rx="2"/><path d="M8 11V7a4 4 0 0 1 8 0v4"/></svg>Connection &amp; bearer token</summary>
    <div class="body">
      <div class="row">
        <input id="token" type="password" placeholder="Bearer token (only if configured in Settings)" autocomplete="off">
        <button id="saveToken" type="button">Save</button>
      </div>
      <p>Stored locally in your browser and sent as <code>Authorization: Bearer …</code>. Leave empty if no token is set.</p>
    </div>
  </details>
</main>
<div id="toast" class="toast" role="status" aria-live="polite"></div>
<script>
(function () {
  'use strict';
  var $ = function (id) { return document.getElementById(id); };
  var TOKEN_KEY = 'gs_token';
  var LOGO = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 64 64">' +
    '<rect width="64" height="64" rx="14" fill="#16191d"/>' +
    (function () {
      var lit = { 1: '#22d3ee', 4: '#67e8f9', 6: '#06b6d4', 9: '#a5f3fc', 11: '#0891b2', 14: '#22d3ee' };
      var out = '';
      for (var i = 0; i < 16; i++) {
        out += '<circle cx="' + (14 + (i % 4) * 12) + '" cy="' + (14 + Math.floor(i / 4) * 12) + '" r="4.5" fill="' + (lit[i] || '#2b3138') + '"/>';
      }
      return out;
    })() + '</svg>';

  var token = '';
  try { token = localStorage.getItem(TOKEN_KEY) || ''; } catch (e) { token = ''; }
  var cues = [];
  var model = { state: 'Stopped', position: 0, duration: 0, hasSequence: false, loop: false, segments: [], activeCue: null, sampleTime: performance.now() };
  var dragging = false, brightnessTimer = null, toastTimer = null;

  var el = {
    connDot: $('connDot'), connText: $('connText'), chip: $('chip'), chipText: $('chipText'), timecode: $('timecode'),
    track: $('track'), trackFill: $('trackFill'), segments: $('segments'), btnPlay: $('btnPlay'), pct: $('pct'),
    slider: $('slider'), sun: $('sun'), grid: $('cueGrid'), count: $('cueCount'), pill: $('nowPlaying'),
    npLabel: $('npLabel'), npKind: $('npKind'), filter: $('filter'), token: $('token'), toast: $('toast')
  };

  function request(method, path) {
    var headers = {};
    if (token) headers['Authorization'] = 'Bearer ' + token;
    return fetch(path, { method: method, headers: headers, cache: 'no-store' }).then(function (res) {
      if (res.status === 401) throw new Error('401 — invalid or missing token');
      if (res.status < 200 || res.status > 299) {
        return res.text().then(function (text) {
          var message = String(res.status);
          try {
            var body = JSON.parse(text);
            if (body && typeof body === 'object' && body.error !== undefined) message = String(body.error);
          } catch (e) { /* not JSON */ }
          throw new Error(message);
        });
      }
      return res.json();
    });
  }

  function setText(node, text) { if (node.textContent !== text) node.textContent = text; }

  function timeCode(ms) {
    ms = Math.max(0, Math.floor(Number(ms) || 0));
    var minutes = Math.floor(ms / 60000), seconds = Math.floor(ms / 1000) % 60, tenths = Math.floor(ms / 100) % 10;
    return minutes + ':' + (seconds < 10 ? '0' : '') + seconds + '.' + tenths;
  }

  function setConnection(up, text) {
    el.connDot.className = 'dot ' + (up ? 'up' : 'down');
    setText(el.connText, up ? 'connected' : text);
  }

  function toast(message, kind) {
    el.toast.textContent = message;
    el.toast.className = 'toast show ' + (kind === 'err' ? 'err' : 'ok');
    clearTimeout(toastTimer);
    toastTimer = setTimeout(function () { el.toast.classList.remove('show'); }, 1800);
  }

  // --- status and playhead ---
  function pollStatus() {
    return request('GET', '/api/status').then(function (s) {
      s = s || {};
      model.hasSequence = s.has_sequence === true;
      model.state = typeof s.state === 'string' ? s.state : 'Stopped';
      model.position = Number(s.position_ms) || 0;
      model.duration = Number(s.duration_ms) || 0;
      model.loop = s.loop_active === true;
      model.segments = Array.isArray(s.active_segment_ids) ? s.active_segment_ids : [];
      model.activeCue = s.active_cue && typeof s.active_cue === 'object' ? s.active_cue : null;
      model.sampleTime = performance.now();
      if (!dragging && typeof s.master_brightness === 'number') showBrightness(s.master_brightness);
      updateHighlight();
      setConnection(true);
    }, function (err) {
      var message = String(err && err.message || err);
      setConnection(false, message.indexOf('401') === 0 ? message : 'offline');
    });
  }

  function displayedPosition(now) {
    var p = model.position;
    if (model.state === 'Running' && model.duration > 0) p = Math.min(model.duration, model.position + (now - model.sampleTime));
    return p;
  }

  function drawFrame() {
    var p = displayedPosition(performance.now());
    setText(el.timecode, timeCode(p) + ' / ' + timeCode(model.duration));
    if (model.duration > 0) {
      el.track.classList.remove('disabled');
      el.trackFill.style.width = (100 * p / model.duration).toFixed(3) + '%';
    } else {
      el.track.classList.add('disabled');
      el.trackFill.style.width = '0%';
    }
    var kind = model.state === 'Running' ? 'chip running' : model.state === 'Paused' ? 'chip paused' : 'chip';
    if (el.chip.className !== kind) el.chip.className = kind;
    setText(el.chipText, (model.hasSequence ? model.state : 'No sequence') + (model.loop ? ' · loop' : ''));
    el.btnPlay.classList.toggle('on', model.state === 'Running');
    var n = model.segments.length;
    setText(el.segments, n ? n + (n === 1 ? ' segment active' : ' segments active') : '');
    var ac = model.activeCue;
    if (ac && ac.kind === 'show' && model.duration > 0) {
      var card = activeCard();
      if (card) card.querySelector('.cue-progress').style.width = (100 * p / model.duration).toFixed(2) + '%';
    }
    requestAnimationFrame(drawFrame);
  }

  // --- cues ---
  function activeCard() {
    if (!model.activeCue) return null;
    var key = String(model.activeCue.number);
    var cards = el.grid.querySelectorAll('.cue-card');
    for (var i = 0; i < cards.length; i++) if (cards[i].dataset.number === key) return cards[i];
    return null;
  }

  function message(text) {
    var div = document.createElement('div');
    div.className = 'empty';
    div.textContent = text;
    el.grid.replaceChildren(div);
  }

  function renderCues() {
    var q = el.filter.value.trim().toLowerCase();
    var listed = cues.filter(function (c) {
      return !q || String(c.label == null ? '' : c.label).toLowerCase().indexOf(q) !== -1 || String(c.number) === q;
    });
    el.count.textContent = cues.length ? listed.length + ' of ' + cues.length : '';
    if (!listed.length) {
      message(cues.length ? 'No matches.' : 'No cues yet — create presets in the app.');
      updateHighlight();
      return;
    }
    var cards = listed.map(function (c) {
      var kind = c.kind === 'show' ? 'show' : 'look';
      var label = c.label == null ? '' : String(c.label);
      var card = document.createElement('button');
      card.type = 'button';
      card.className = 'cue-card ' + kind;
      card.dataset.number = String(c.number);
      var progress = document.createElement('div');
      progress.className = 'cue-progress';
      var number = document.createElement('div');
      number.className = 'cue-num';
      number.textContent = 'CUE ' + c.number;
      var name = document.createElement('div');
      name.className = 'cue-label';
      name.textContent = label;
      name.title = label;
      var badge = document.createElement('span');
      badge.className = 'badge';
      var dot = document.createElement('span');
      dot.className = 'dot';
      badge.appendChild(dot);
      badge.appendChild(document.createTextNode(kind.toUpperCase()));
      card.appendChild(progress);
      card.appendChild(number);
      card.appendChild(name);
      card.appendChild(badge);
      card.addEventListener('click', function () { fireCue(c, card); });
      return card;
    });
    el.grid.replaceChildren.apply(el.grid, cards);
    updateHighlight();
  }

  function loadCues() {
    return request('GET', '/api/cues').then(function (r) {
      cues = r && Array.isArray(r.cues) ? r.cues : [];
      renderCues();
      setConnection(true);
    }, function (err) {
      message("Couldn't load cues — " + String(err && err.message || err));
    });
  }

  function updateHighlight() {
    var ac = model.activeCue;
    var key = ac ? String(ac.number) : null;
    var cards = el.grid.querySelectorAll('.cue-card');
    for (var i = 0; i < cards.length; i++) {
      var card = cards[i];
      var active = key !== null && card.dataset.number === key;
      card.classList.toggle('active', active);
      if (!active) card.querySelector('.cue-progress').style.width = '0';
    }
    if (ac) {
      el.pill.className = 'pill' + (ac.kind === 'show' ? ' show' : '');
      setText(el.npLabel, ac.label ? String(ac.label) : 'Cue ' + ac.number);
      setText(el.npKind, String(ac.kind == null ? '' : ac.kind));
    } else {
      el.pill.className = 'pill hidden';
      setText(el.npLabel, '');
      setText(el.npKind, '');
    }
  }

  function fireCue(cue, card) {
    card.classList.remove('flash');
    void card.offsetWidth;
    card.classList.add('flash');
    setTimeout(function () { card.classList.remove('flash'); }, 560);
    request('POST', '/api/cue/' + encodeURIComponent(cue.number) + '/go').then(function (r) {
      model.activeCue = { number: cue.number, label: cue.label, kind: cue.kind };
      updateHighlight();
      toast('▶ ' + (r && r.cue != null ? r.cue : cue.label), 'ok');
      pollStatus();
    }, function (err) {
      toast('Cue failed — ' + String(err && err.message || err), 'err');
    });
  }

  // --- transport and seek ---
  function transport(action) {
    request('POST', '/api/playback/' + action).then(pollStatus, function (err) {
      toast(action + ' failed — ' + String(err && err.message || err), 'err');
    });
  }

  el.track.addEventListener('click', function (ev) {
    if (!(model.duration > 0)) return;
    var rect = el.track.getBoundingClientRect();
    if (!(rect.width > 0)) return;
    var fraction = Math.min(1, Math.max(0, (ev.clientX - rect.left) / rect.width));
    var ms = Math.round(model.duration * fraction);
    model.position = ms;
    model.sampleTime = performance.now();
    request('POST', '/api/playback/position?ms=' + ms).then(pollStatus, function (err) {
      toast('Seek failed — ' + String(err && err.message || err), 'err');
    });
  });
  $('btnPlay').addEventListener('click', function () { transport('play'); });
  $('btnPause').addEventListener('click', function () { transport('pause'); });
  $('btnStop').addEventListener('click', function () { transport('stop'); });

  document.addEventListener('keydown', function (ev) {
    var t = ev.target;
    if (t && t.closest && t.closest('input, textarea, select, [contenteditable="true"]')) return;
    if (ev.code === 'Space') {
      ev.preventDefault();
      transport(model.state === 'Running' ? 'pause' : 'play');
    } else if (ev.key === 's') {
      transport('stop');
    }
  });

  // --- brightness ---
  function showBrightness(v) {
    v = Math.min(1, Math.max(0, Number(v)));
    if (!isFinite(v)) v = 0;
    el.slider.value = String(v);
    el.slider.style.setProperty('--fill', (v * 100) + '%');
    setText(el.pct, Math.round(v * 100) + '%');
    el.sun.classList.toggle('full', v >= 1);
  }

  function sendBrightness(v) {
    clearTimeout(brightnessTimer);
    brightnessTimer = setTimeout(function () {
      brightnessTimer = null;
      request('POST', '/api/brightness?value=' + v).catch(function (err) {
        toast('Brightness failed — ' + String(err && err.message || err), 'err');
      });
    }, 40);
  }

  el.slider.addEventListener('input', function () {
    dragging = true;
    var v = Number(el.slider.value);
    showBrightness(v);
    sendBrightness(v);
  });
  el.slider.addEventListener('change', function () { dragging = false; });
  Array.prototype.forEach.call(document.querySelectorAll('.presets button'), function (b) {
    b.addEventListener('click', function () {
      var v = Number(b.dataset.value);
      showBrightness(v);
      sendBrightness(v);
    });
  });

  // --- token, refresh, filter ---
  el.token.value = token;
  $('saveToken').addEventListener('click', function () {
    token = el.token.value.trim();
    el.token.value = token;
    try { localStorage.setItem(TOKEN_KEY, token); } catch (e) { /* storage unavailable */ }
    toast(token ? 'Token saved' : 'Token cleared', 'ok');
    pollStatus();
    loadCues();
  });
  $('refresh').addEventListener('click', function () {
    loadCues();
    toast('Refreshed', 'ok');
  });
  el.filter.addEventListener('input', renderCues);

  // --- start ---
  $('logo').src = 'data:image/svg+xml,' + encodeURIComponent(LOGO);
  showBrightness(1);
  loadCues();
  pollStatus();
  setInterval(pollStatus, 500);
  setInterval(loadCues, 5000);
  requestAnimationFrame(drawFrame);
})();
</script>
</body>
</html>
)page";

}  // namespace

// The view points at a string literal, which lives as long as the program, so callers may keep it
// and need not copy it. The text is the same on each call: settings and state reach the page
// later, through its own requests. It contains characters outside ASCII and declares itself as
// UTF-8, so it has to be sent in that encoding.
std::string_view live_control_page() { return kPage; }

}  // namespace glowmere::control
