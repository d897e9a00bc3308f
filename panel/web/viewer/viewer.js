// The web view of HMI Korvo Panel: the live page on a canvas, kept current over a WebSocket;
// with the control token, clicks and values go back to the panel.
(function () {
  'use strict';
  const canvas = document.getElementById('panel');
  const context = canvas.getContext('2d');
  const state = document.getElementById('state');
  const controlForm = document.getElementById('controlForm');
  const tokenField = document.getElementById('token');
  const dialog = document.getElementById('valueDialog');
  const valueText = document.getElementById('valueText');
  const valueError = document.getElementById('valueError');
  // What the view has seen, for whoever watches it (tests, the benchmark).
  const view = window.korvoView = { frames: 0, frameTimes: [], controls: false, closed: null, results: [] };
  let socket = null;
  let drawing = Promise.resolve();
  let form = null;
  let live = 'Live, view only';

  function say(text) { state.textContent = text; }
  function send(message) { if (socket && socket.readyState === WebSocket.OPEN) socket.send(JSON.stringify(message)); }

  function connect(token) {
    socket = new WebSocket((location.protocol === 'https:' ? 'wss://' : 'ws://') + location.host + '/ws');
    socket.binaryType = 'arraybuffer';
    socket.onopen = function () {
      view.closed = null;
      if (token) send({ type: 'control', token: token });
    };
    socket.onmessage = function (event) {
      if (typeof event.data === 'string') text(JSON.parse(event.data));
      else tiles(event.data, Date.now());
    };
    socket.onclose = function (event) {
      view.controls = false;
      canvas.classList.remove('controls');
      view.closed = { code: event.code, reason: event.reason };
      say('Disconnected' + (event.reason ? ': ' + event.reason : '') + '. Connecting again…');
      setTimeout(function () { connect(null); }, 2000);
    };
  }

  function text(message) {
    if (message.type === 'hello') {
      canvas.width = message.width;
      canvas.height = message.height;
      document.title = message.title + ' – HMI Korvo Panel';
      controlForm.hidden = !message.control || view.controls;
      view.page = message.page;
      say(view.controls ? 'Live, in control' : live);
      if (form) { dialog.close(); form = null; }
    } else if (message.type === 'control') {
      view.controls = true;
      canvas.classList.add('controls');
      controlForm.hidden = true;
      say('Live, in control');
    } else if (message.type === 'form') {
      form = message;
      document.getElementById('valueTitle').textContent = message.title;
      document.getElementById('designation').textContent = message.designation || '';
      document.getElementById('valueType').textContent = message.valueType || '';
      document.getElementById('comment').textContent = message.comment || '';
      valueText.value = message.value;
      valueError.textContent = '';
      dialog.showModal();
      valueText.select();
    } else if (message.type === 'result') {
      view.results.push(message);
      if (form) {
        if (message.ok) { dialog.close(); form = null; }
        else valueError.textContent = message.text || 'Refused.';
      } else if (!message.ok && message.text) {
        say(message.text);
      }
    }
  }

  // u8 1, u16 count, then per tile u16 x, y, width, height, u32 length, PNG bytes.
  function tiles(buffer, arrived) {
    const data = new DataView(buffer);
    const count = data.getUint16(1, true);
    const pending = [];
    let at = 3;
    for (let i = 0; i < count; ++i) {
      const x = data.getUint16(at, true), y = data.getUint16(at + 2, true);
      const length = data.getUint32(at + 8, true);
      const png = new Blob([new Uint8Array(buffer, at + 12, length)], { type: 'image/png' });
      pending.push(createImageBitmap(png).then(function (bitmap) { return [x, y, bitmap]; }));
      at += 12 + length;
    }
    // In the order they came, whatever order they decode in.
    drawing = drawing.then(function () { return Promise.all(pending); }).then(function (decoded) {
      for (const [x, y, bitmap] of decoded) context.drawImage(bitmap, x, y);
      view.frames += 1;
      view.frameTimes.push(arrived);
      if (view.frameTimes.length > 100) view.frameTimes.shift();
    });
  }

  canvas.addEventListener('click', function (event) {
    if (!view.controls) return;
    const box = canvas.getBoundingClientRect();
    send({
      type: 'click',
      x: Math.floor((event.clientX - box.left) * canvas.width / box.width),
      y: Math.floor((event.clientY - box.top) * canvas.height / box.height),
    });
  });

  controlForm.addEventListener('submit', function (event) {
    event.preventDefault();
    const token = tokenField.value;
    tokenField.value = '';
    if (socket) { socket.onclose = null; socket.close(); }
    connect(token);
  });

  document.getElementById('valueForm').addEventListener('submit', function (event) {
    event.preventDefault();
    if (!form) return;
    if (event.submitter && event.submitter.value === 'cancel') { dialog.close(); form = null; return; }
    send({ type: 'value', object: form.object, page: form.page, text: valueText.value });
  });

  connect(null);
})();
