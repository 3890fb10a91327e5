// The screen on the page, run inside the program's module before main():
// the canvas sized to its box in the display's own pixels, the frames the
// reader draws put on it, the program's waits ended by input, and the keys
// shared between the magazine and the browser.
(function () {
  var page = Module['velmorax'];
  var canvas = Module['canvas'];
  var context = null;
  var shown = null; // the pixels last shown: {at, w, h}
  var running = false;

  // --- the box

  // Room the page's controls take beside the screen, by edge, in CSS pixels.
  page.reserved = page.reserved || function () {
    return { top: 0, right: 0, bottom: 0, left: 0 };
  };

  // The largest 4:3 box in whole device pixels, so that the reader draws
  // every pixel of the canvas and the browser scales nothing. While the
  // system keyboard covers part of the page, the box stays above it.
  var fittedRatio = 0;
  page.fit = function () {
    var ratio = window.devicePixelRatio || 1;
    fittedRatio = ratio;
    var view = window.visualViewport;
    var width = window.innerWidth;
    var height = page.keyboardUp && view ? Math.min(window.innerHeight, view.height) : window.innerHeight;
    var room = page.reserved(width, height);
    // A note of the page's own (storage refused, say) stays below the screen.
    var note = document.getElementById('note');
    if (note && !note.hidden) room.bottom = Math.max(room.bottom, note.offsetHeight);
    var w = Math.max(1, width - room.left - room.right);
    var h = Math.max(1, height - room.top - room.bottom);
    var pixelsWide = Math.max(4, Math.floor(Math.min(w * ratio, (h * ratio * 4) / 3) / 4) * 4);
    var pixelsHigh = (pixelsWide / 4) * 3;
    var cssWide = pixelsWide / ratio;
    var cssHigh = pixelsHigh / ratio;
    canvas.style.width = cssWide + 'px';
    canvas.style.height = cssHigh + 'px';
    canvas.style.left = room.left + (w - cssWide) / 2 + 'px';
    canvas.style.top = room.top + (h - cssHigh) / 2 + 'px';
    if (canvas.width !== pixelsWide || canvas.height !== pixelsHigh) {
      canvas.width = pixelsWide; // which clears it: the reader draws it all anew
      canvas.height = pixelsHigh;
      context = null;
      if (running) {
        Module['_velmorax_resized']();
        page.wake();
      }
    }
  };

  canvas.style.position = 'absolute';
  window.addEventListener('resize', page.fit);
  if (window.visualViewport) window.visualViewport.addEventListener('resize', page.fit);
  // Zoom and a move to another display change the ratio; only some of
  // those changes come with a resize.
  function watchRatio() {
    var query = window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    var changed = function () {
      query.removeListener(changed);
      page.fit();
      watchRatio();
    };
    query.addListener(changed);
  }
  if (window.matchMedia) watchRatio();
  page.fit();

  // --- the frames

  page.showPixels = function (at, w, h, x, y, rw, rh) {
    shown = { at: at, w: w, h: h };
    if (canvas.width !== w || canvas.height !== h) return; // the next frame has the new size
    if (!context) context = canvas.getContext('2d', { alpha: false });
    context.putImageData(new ImageData(new Uint8ClampedArray(HEAPU8.buffer, at, w * h * 4), w, h), 0, 0, x, y, rw, rh);
  };

  // --- waiting: the program sleeps until input arrives or its time is up

  var resume = null;
  var timer = null;
  page.sleep = function (ms, done) {
    resume = done;
    timer = setTimeout(page.wake, ms);
  };
  page.wake = function () {
    if (!resume) return;
    var done = resume;
    resume = null;
    clearTimeout(timer);
    done();
  };
  // After SDL's own handlers, which sit on the canvas and the document, have
  // queued the event.
  ['keydown', 'keyup', 'keypress', 'mousemove', 'mousedown', 'mouseup', 'wheel', 'focus', 'blur'].forEach(function (type) {
    window.addEventListener(type, function () {
      // Not every change of the ratio comes with an event of its own.
      if ((window.devicePixelRatio || 1) !== fittedRatio) page.fit();
      if (running) setTimeout(page.wake, 0);
    });
  });

  // --- keys

  // The keys the magazine reads, as the browser names them; with the
  // screen focused these are the magazine's and the browser does nothing
  // with them. Every other key stays the browser's, as do Ctrl, Alt and
  // the Windows key with anything but a bookmark digit (find, reload, zoom,
  // new tab, history), Tab (out of the page) and F11 (full screen).
  var magazineKeys = /^(F1|F2|F5|F6|F10|Escape|Backspace|Enter|PageUp|PageDown|Home|End|ArrowUp|ArrowDown|ArrowLeft|ArrowRight|Insert|Delete)$/;

  // Alt with the key whose character is a digit, with or without Shift, on
  // the reader's own layout: on a Hungarian keyboard the key left of 1 types
  // 0 and the digit row's tenth key types ö; on a French one the whole digit
  // row types its digits with Shift.
  var layout = null;
  if (navigator.keyboard && navigator.keyboard.getLayoutMap) {
    navigator.keyboard.getLayoutMap().then(function (map) {
      layout = map;
    }, function () {});
  }
  function digitsWithShift() {
    var others = 0;
    for (var d = 1; d <= 9; d++) {
      if (!/^[0-9]$/.test(layout.get('Digit' + d) || '')) others++;
    }
    return others >= 5;
  }
  function bookmarkDigit(e) {
    if (/^[0-9]$/.test(e.key)) return e.key;
    var row = /^Digit([0-9])$/.exec(e.code);
    if (!row) return null;
    if (layout) return digitsWithShift() ? row[1] : null;
    // Without the layout: the digit row's key, unless it types a letter
    // (which, held with Shift, gives its digit in e.key above).
    return /\p{L}/u.test(e.key) ? null : row[1];
  }

  function screenHasFocus() {
    return document.activeElement === canvas;
  }

  window.addEventListener('keydown', function (e) {
    if (!screenHasFocus()) return;
    var altGr = e.ctrlKey && e.altKey && e.key.length === 1; // a character, on some systems
    if (e.altKey && !e.ctrlKey && !e.metaKey) {
      var digit = bookmarkDigit(e);
      if (digit !== null && running) {
        e.preventDefault();
        e.stopPropagation();
        if (!e.repeat) Module['ccall']('velmorax_key', 'number', ['string'], ['Alt+' + digit]);
        page.wake();
        return;
      }
    }
    if (!altGr && (e.ctrlKey || e.altKey || e.metaKey || e.key === 'Tab' || (/^F[0-9]+$/.test(e.key) && !magazineKeys.test(e.key)))) {
      // SDL would take it and keep the browser from it.
      e.stopPropagation();
      return;
    }
    if (magazineKeys.test(e.key)) e.preventDefault();
  }, true);
  window.addEventListener('keyup', function (e) {
    if (screenHasFocus() && (e.ctrlKey || e.metaKey || e.key === 'Tab')) e.stopPropagation();
  }, true);

  // Ctrl+C stays the browser's copy, which asks the magazine for the page.
  document.addEventListener('copy', function (e) {
    if (!screenHasFocus() || !running) return;
    var text = Module['UTF8ToString'](Module['_velmorax_copy']());
    if (!text) return;
    e.clipboardData.setData('text/plain', text);
    e.preventDefault();
  });

  // A click anywhere on the page gives the screen the focus (the black
  // bands beside it too), unless it lands on a control of the page.
  document.addEventListener('mousedown', function (e) {
    if (e.target === document.body || e.target === document.documentElement || e.target === canvas) {
      if (e.target !== canvas) e.preventDefault();
      canvas.focus();
    }
  });

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    addOnPreMain(function () {
      running = true;
    });
  });
  page.running = function () {
    return running;
  };
})();
