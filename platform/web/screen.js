// The screen on the page: the largest 4:3 box of the tab, and the keys that
// belong to the magazine while it has the focus.
(function () {
  var canvas = Module['canvas'];

  function fit() {
    var w = Math.min(window.innerWidth, Math.floor(window.innerHeight * 4 / 3));
    canvas.style.width = w + 'px';
    canvas.style.height = Math.floor(w * 3 / 4) + 'px';
  }
  window.addEventListener('resize', fit);
  fit();

  window.addEventListener('keydown', function (e) {
    if (document.activeElement !== canvas) return;
    var taken = /^F(1|2|5|6|10|12)$/.test(e.key) || e.key === 'Escape' || e.key === 'Backspace' ||
                (e.altKey && /^Digit[0-9]$/.test(e.code));
    if (taken) e.preventDefault();
  }, true);
  canvas.addEventListener('mousedown', function () { canvas.focus(); });
})();
