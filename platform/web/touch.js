// A touch screen on the page, run inside the program's module before
// main(): a tap is a click where it lands, a swipe turns the page, the
// system keyboard comes with an input field of the page's own while the
// magazine reads a line, and a strip of controls beside the screen gives the
// keys a touch screen lacks.
(function () {
  var page = Module['velmorax'];
  var canvas = Module['canvas'];

  // --- what goes to the program

  function key(name) {
    if (!page.running()) return;
    Module['ccall']('velmorax_key', 'number', ['string'], [name]);
    page.wake();
  }
  function type(characters) {
    if (!page.running() || !characters) return;
    Module['ccall']('velmorax_text', null, ['string'], [characters]);
    page.wake();
  }
  function tapAt(x, y) {
    if (!page.running()) return;
    Module['_velmorax_tap'](x, y);
    page.wake();
  }

  // Music may start only from a gesture of the reader's.
  function startAudio() {
    var audio = Module['SDL2'] && Module['SDL2'].audioContext;
    if (audio && audio.state === 'suspended') audio.resume();
  }

  // --- touch mode: the strip and the keyboard's field are for touch screens

  var remembered = null;
  try {
    remembered = window.localStorage.getItem('velmorax-controls');
  } catch (e) {}
  var touchSeen = !!(window.matchMedia && window.matchMedia('(any-pointer: coarse)').matches);
  function touched() {
    if (touchSeen) return;
    touchSeen = true;
    page.fit();
  }
  function stripShown() {
    return touchSeen && remembered !== 'hidden';
  }

  // --- the screen's places the page needs to know: taps there open an
  // input, and the system keyboard must be asked for within the tap itself.
  // In the screen's 640 x 480 pixels.
  var opensInput = [
    { left: 41, top: 80, right: 457, bottom: 96, kind: 'text' }, // the title: the search
    { left: 525, top: 80, right: 576, bottom: 96, kind: 'digits' }, // the page counter: go to a page
  ];

  function zoomed() {
    return !!(window.visualViewport && window.visualViewport.scale > 1.01);
  }

  // --- taps and swipes

  var start = null;
  window.addEventListener('touchstart', function (e) {
    touched();
    startAudio();
    if (e.touches.length !== 1 || e.target !== canvas) {
      start = null;
      return;
    }
    var t = e.touches[0];
    start = { id: t.identifier, x: t.clientX, y: t.clientY, zoomed: zoomed() };
  }, { passive: true });
  window.addEventListener('touchmove', function (e) {
    if (e.touches.length !== 1) start = null; // a pinch
  }, { passive: true });
  window.addEventListener('touchcancel', function () {
    start = null;
  });
  window.addEventListener('touchend', function (e) {
    if (!start) return;
    var began = start;
    start = null;
    var t = null;
    for (var i = 0; i < e.changedTouches.length; i++) {
      if (e.changedTouches[i].identifier === began.id) t = e.changedTouches[i];
    }
    if (!t) return;
    var dx = t.clientX - began.x;
    var dy = t.clientY - began.y;
    if (Math.abs(dx) < 12 && Math.abs(dy) < 12) {
      e.preventDefault(); // no click made of it later, and no double-tap zoom
      tapOnScreen(t.clientX, t.clientY);
      return;
    }
    // Zoomed in, a drag pans the page and turns nothing.
    if (began.zoomed || zoomed()) return;
    if (Math.abs(dx) > 60 && Math.abs(dx) > 2 * Math.abs(dy)) key(dx < 0 ? 'PgDn' : 'PgUp');
  }, { passive: false });

  function tapOnScreen(clientX, clientY) {
    var box = canvas.getBoundingClientRect();
    var x = Math.floor(((clientX - box.left) * canvas.width) / box.width);
    var y = Math.floor(((clientY - box.top) * canvas.height) / box.height);
    var sx = (x * 640) / canvas.width;
    var sy = (y * 480) / canvas.height;
    var place = opensInput.find(function (p) {
      return sx >= p.left && sx < p.right && sy >= p.top && sy < p.bottom;
    });
    if (place && page.showsPage()) openField(place.kind, true);
    else if (!field.open) canvas.focus();
    tapAt(x, y);
  }

  // The long press's menu and the selection would only get in the way.
  canvas.addEventListener('contextmenu', function (e) {
    if (touchSeen) e.preventDefault();
  });
  canvas.style.touchAction = 'manipulation';
  canvas.style.webkitTouchCallout = 'none';
  canvas.style.userSelect = 'none';
  canvas.style.webkitUserSelect = 'none';

  // --- the system keyboard's field

  var bar = document.createElement('div');
  bar.id = 'typing';
  bar.hidden = true;
  var field = document.createElement('input');
  field.type = 'text';
  field.autocomplete = 'off';
  field.setAttribute('autocapitalize', 'off');
  field.setAttribute('autocorrect', 'off');
  field.spellcheck = false;
  field.setAttribute('enterkeyhint', 'go');
  field.setAttribute('aria-label', 'Keresett szó / word to search');
  var ok = button('OK', 'Rendben (Enter)', function () {
    key('Enter');
  });
  var cancel = button('Mégse', 'Mégse (Esc)', function () {
    key('Esc');
  });
  bar.appendChild(field);
  bar.appendChild(ok);
  bar.appendChild(cancel);
  field.open = false;
  var sent = ''; // what the program has been given of the field's text
  var unanswered = null;

  // Within a tap's own handler when it can be: some phones show their
  // keyboard only for a field focused there.
  function openField(kind, beforeTheProgram) {
    field.setAttribute('inputmode', kind === 'digits' ? 'numeric' : 'text');
    field.setAttribute('aria-label', kind === 'digits' ? 'Oldalszám / page number' : 'Keresett szó / word to search');
    field.value = '';
    sent = '';
    field.open = true;
    bar.hidden = false;
    page.keyboardUp = true;
    field.focus();
    clearTimeout(unanswered);
    // A tap that the program did not take as opening its input (the title
    // of a picture's screen, say) leaves no field behind.
    if (beforeTheProgram) unanswered = setTimeout(closeField, 1500);
    page.fit();
  }
  function closeField() {
    clearTimeout(unanswered);
    if (!field.open) return;
    field.open = false;
    bar.hidden = true;
    page.keyboardUp = false;
    field.blur();
    canvas.focus();
    page.fit();
  }

  // The program's line of input begins (1 digits, 2 text) or ends (0).
  page.typing = function (kind) {
    if (kind === 0) {
      closeField();
      return;
    }
    clearTimeout(unanswered);
    if (field.open || !touchSeen) return;
    openField(kind === 1 ? 'digits' : 'text', false);
  };

  // Phone keyboards compose words (keyCode 229) and may replace what they
  // typed: the program gets the difference, as keys.
  field.addEventListener('input', function () {
    var now = field.value;
    var same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) same++;
    for (var i = same; i < sent.length; i++) key('Backspace');
    type(now.slice(same));
    sent = now;
  });
  field.addEventListener('keydown', function (e) {
    if (e.isComposing || e.keyCode === 229) return;
    if (e.key === 'Enter') {
      e.preventDefault();
      key('Enter');
    } else if (e.key === 'Escape') {
      e.preventDefault();
      key('Esc');
    } else if (e.key === 'Backspace' && field.value === '') {
      key('Backspace');
    }
  });

  // --- the strip of controls

  function button(label, title, act) {
    var b = document.createElement('button');
    b.type = 'button';
    b.textContent = label;
    b.title = title;
    b.setAttribute('aria-label', title);
    b.addEventListener('click', function (e) {
      e.preventDefault();
      startAudio();
      act();
      if (!field.open) canvas.focus();
    });
    return b;
  }

  var strip = document.createElement('div');
  strip.id = 'controls';
  strip.setAttribute('role', 'toolbar');
  strip.setAttribute('aria-label', 'Vezérlők / controls');
  var picker = document.createElement('div');
  picker.id = 'bookmarks';
  picker.hidden = true;
  var setting = false;
  var pickerTitle = document.createElement('p');

  var controls = [
    ['Súgó', 'Súgó (F1, help)', function () { key('F1'); }],
    ['Vissza', 'Vissza (Backspace, back)', function () { key('Backspace'); }],
    ['Mentés', 'Mentés (F2, save)', function () { key('F2'); }],
    ['Keresés', 'Keresés (K, search)', function () { openField('text', true); type('k'); }],
    ['Oldal', 'Ugrás oldalra (U, go to page)', function () { openField('digits', true); type('u'); }],
    ['|◀', 'Első oldal (Home, first page)', function () { key('Home'); }],
    ['▶|', 'Utolsó oldal (End, last page)', function () { key('End'); }],
    ['Könyvjelző', 'Könyvjelzők (bookmarks)', function () { showPicker(); }],
    ['☾', 'Sötétebb szöveg ([, darker)', function () { type('['); }],
    ['☀', 'Világosabb szöveg (], lighter)', function () { type(']'); }],
    ['♪1', 'Első zene (F5, first tune)', function () { key('F5'); }],
    ['♪2', 'Második zene (F6, second tune)', function () { key('F6'); }],
    ['−', 'Halkabb (-, softer)', function () { type('-'); }],
    ['+', 'Hangosabb (+, louder)', function () { type('+'); }],
    ['Esc', 'Kilépés (Esc, leave)', function () { key('Esc'); }],
  ];
  controls.forEach(function (c) {
    strip.appendChild(button(c[0], c[1], c[2]));
  });

  // The bookmarks: ten places to set, or to go to, and their page.
  function showPicker() {
    picker.hidden = false;
    showSetting(false);
  }
  function showSetting(on) {
    setting = on;
    pickerTitle.textContent = on ? 'Könyvjelző ide (set a bookmark here):' : 'Ugrás könyvjelzőre (go to a bookmark):';
    modeButton.textContent = on ? 'Ugrás' : 'Beállítás';
    modeButton.title = on ? 'Ugrás könyvjelzőre (go to)' : 'Könyvjelző beállítása (set)';
  }
  picker.appendChild(pickerTitle);
  var digits = document.createElement('div');
  for (var d = 0; d <= 9; d++) {
    (function (digit) {
      digits.appendChild(button(String(digit), 'Könyvjelző ' + digit + ' (bookmark ' + digit + ')', function () {
        if (setting) key('Alt+' + digit);
        else type(String(digit));
        picker.hidden = true;
      }));
    })(d);
  }
  picker.appendChild(digits);
  var modeButton = button('Beállítás', '', function () {
    showSetting(!setting);
  });
  picker.appendChild(modeButton);
  picker.appendChild(button('Lista', 'A könyvjelzők oldala (`, the bookmark page)', function () {
    type('`');
    picker.hidden = true;
  }));
  picker.appendChild(button('✕', 'Bezár (close)', function () {
    picker.hidden = true;
  }));

  // The corner button shows or hides the strip, and remembers which.
  var corner = button('☰', 'Vezérlők (controls)', function () {
    remembered = stripShown() ? 'hidden' : 'shown';
    try {
      window.localStorage.setItem('velmorax-controls', remembered);
    } catch (e) {}
    page.fit();
  });
  corner.id = 'corner';

  var style = document.createElement('style');
  style.textContent = [
    // A swipe across the screen turns its page; the browser's own swipe
    // back through its history would go with it.
    'html, body { overscroll-behavior: none; }',
    '#controls, #corner, #bookmarks, #typing { position: fixed; z-index: 2; font: 15px/1.2 sans-serif; }',
    // Beside the screen the strip spans the page: only its buttons take taps.
    '#controls { display: grid; gap: 6px; padding: 6px; box-sizing: border-box; pointer-events: none; }',
    '#controls button { pointer-events: auto; }',
    '#controls[hidden], #corner[hidden], #bookmarks[hidden], #typing[hidden] { display: none; }',
    '#controls button, #corner, #bookmarks button, #typing button { min-height: 40px; min-width: 40px; border: 1px solid #4a5a8a;',
    '  border-radius: 6px; background: #18204a; color: #e8e8f0; font: inherit; padding: 4px 6px; touch-action: manipulation; }',
    '#controls button:active, #bookmarks button:active, #typing button:active { background: #3850a0; }',
    '#corner { top: calc(env(safe-area-inset-top) + 4px); right: calc(env(safe-area-inset-right) + 4px); opacity: 0.7; }',
    '#bookmarks { left: 50%; top: 50%; transform: translate(-50%, -50%); background: #0c1030; border: 1px solid #4a5a8a;',
    '  border-radius: 8px; padding: 10px; color: #e8e8f0; text-align: center; }',
    '#bookmarks p { margin: 0 0 8px; }',
    '#bookmarks div { display: grid; grid-template-columns: repeat(5, 48px); gap: 6px; margin-bottom: 8px; justify-content: center; }',
    '#bookmarks > button { margin: 0 4px; }',
    '#typing { left: 0; right: 0; top: 0; display: flex; gap: 6px; padding: 6px; background: #0c1030; }',
    '#typing input { flex: 1; min-width: 0; font: 18px monospace; padding: 6px; background: #000; color: #ffff55;',
    '  border: 1px solid #4a5a8a; border-radius: 6px; }',
  ].join('\n');
  document.head.appendChild(style);
  document.body.appendChild(strip);
  document.body.appendChild(picker);
  document.body.appendChild(bar);
  document.body.appendChild(corner);

  // The safe area's insets, as the browser has them for the page.
  var probe = document.createElement('div');
  probe.style.cssText = 'position: fixed; visibility: hidden; pointer-events: none; padding: env(safe-area-inset-top) ' +
    'env(safe-area-inset-right) env(safe-area-inset-bottom) env(safe-area-inset-left);';
  document.body.appendChild(probe);
  function insets() {
    var s = window.getComputedStyle(probe);
    return { top: parseFloat(s.paddingTop) || 0, right: parseFloat(s.paddingRight) || 0,
      bottom: parseFloat(s.paddingBottom) || 0, left: parseFloat(s.paddingLeft) || 0 };
  }

  // Where the strip goes: below the screen when the page is tall (a phone
  // upright has half its height free), else in columns on both sides.
  var kButton = 46; // a button's height with its gap
  page.reserved = function (width, height) {
    placeInGrid();
    // The keyboard's field sits at the top, over everything else.
    var typingBar = field.open ? bar.offsetHeight : 0;
    corner.hidden = !touchSeen || field.open;
    var room = { top: typingBar, right: 0, bottom: 0, left: 0 };
    strip.hidden = !stripShown();
    if (strip.hidden) return room;
    var safe = insets();
    height -= typingBar;
    var count = controls.length;
    var s = strip.style;
    s.top = s.bottom = s.left = s.right = s.width = s.height = '';
    var below = height - (width * 3) / 4;
    if (below >= 2 * kButton + 12) {
      var columns = Math.max(3, Math.min(count, Math.floor((width - safe.left - safe.right - 12) / 76)));
      var rows = Math.ceil(count / columns);
      var tall = Math.min(rows * kButton + 12, below) + safe.bottom;
      s.gridTemplateColumns = 'repeat(' + columns + ', 1fr)';
      s.left = safe.left + 'px';
      s.right = safe.right + 'px';
      s.bottom = '0';
      s.height = tall + 'px';
      s.paddingBottom = 6 + safe.bottom + 'px';
      room.bottom = tall;
      return room;
    }
    // Beside the screen: two columns, one on each side, as wide as the
    // room the 4:3 screen leaves, but never narrower than a thumb.
    var side = Math.max(68, Math.min(120, (width - (height * 4) / 3) / 2));
    var half = Math.ceil(count / 2);
    var leftRows = Math.max(1, Math.floor((height - safe.top - safe.bottom - 12) / kButton));
    var rightRows = Math.max(1, leftRows - 1); // below the corner button
    var across = Math.max(Math.ceil(half / leftRows), Math.ceil((count - half) / rightRows));
    s.gridTemplateColumns = 'repeat(' + across * 2 + ', 1fr)';
    s.left = safe.left + 'px';
    s.right = safe.right + 'px';
    s.top = safe.top + typingBar + 'px';
    s.bottom = safe.bottom + 'px';
    s.paddingBottom = '';
    room.left = safe.left + side * across;
    room.right = safe.right + side * across;
    placeInColumns(half, side, leftRows, rightRows);
    return room;
  };

  // The first half of the controls on the left, the rest on the right.
  function placeInColumns(half, side, leftRows, rightRows) {
    var buttons = strip.children;
    strip.style.display = 'block';
    for (var i = 0; i < buttons.length; i++) {
      var b = buttons[i].style;
      var left = i < half;
      var index = left ? i : i - half;
      var rows = left ? leftRows : rightRows;
      var column = Math.floor(index / rows);
      var row = index % rows;
      b.position = 'absolute';
      b.width = side - 10 + 'px';
      // The right column starts below the corner button.
      b.top = 6 + (left ? 0 : kButton) + row * kButton + 'px';
      b[left ? 'left' : 'right'] = 5 + column * side + 'px';
      b[left ? 'right' : 'left'] = '';
    }
  }
  function placeInGrid() {
    strip.style.display = '';
    var buttons = strip.children;
    for (var i = 0; i < buttons.length; i++) {
      var b = buttons[i].style;
      b.position = b.width = b.top = b.left = b.right = '';
    }
  }
  page.fit();
})();
