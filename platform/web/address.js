// The page's address names the page on the screen (#VEZER.TXT:2), run inside
// the program's module before main(): a reload or a shared link opens that
// page after the title, the browser's Back goes back in the magazine as
// Backspace does, and Forward opens the page again as a followed link would.
// Turning pages within a text replaces the address; every other move adds one.
(function () {
  var page = Module['velmorax'];
  var shown = null; // {name, page} on the screen
  var index = 0; // this entry's place among the tab's entries of the magazine
  var answering = 0; // pages still to come that answer Back or Forward

  function parse(hash) {
    var m = /^#([A-Za-z0-9_-]{1,8}\.[A-Za-z0-9]{1,3}):([0-9]{1,4})$/.exec(decodeURIComponent(hash || ''));
    return m ? { name: m[1].toUpperCase(), page: Number(m[2]) } : null;
  }
  function address(p) {
    return location.pathname + location.search + '#' + p.name + ':' + p.page;
  }
  function open(target, now) {
    Module['ccall']('velmorax_open', null, ['string', 'number', 'number'], [target.name, target.page, now ? 1 : 0]);
    page.wake();
  }

  page.showsPage = function () {
    return shown !== null;
  };

  page.pageShown = function (name, number) {
    var now = { name: name, page: number };
    var sameText = shown !== null && shown.name === name;
    var first = shown === null;
    if (sameText && shown.page === number) return; // drawn again where it was
    shown = now;
    if (first || sameText || answering > 0) {
      if (answering > 0) answering--;
      history.replaceState({ velmorax: index }, '', address(now));
      return;
    }
    index++;
    history.pushState({ velmorax: index }, '', address(now));
  };

  window.addEventListener('popstate', function (e) {
    if (!page.running()) return;
    var target = parse(location.hash);
    var to = e.state && typeof e.state.velmorax === 'number' ? e.state.velmorax : null;
    if (to === null) {
      // An address typed or edited by hand: opened as a link would be.
      if (!target) return;
      index++;
      history.replaceState({ velmorax: index }, '', address(target));
      answering = 1;
      open(target, true);
      return;
    }
    if (to < index) {
      answering = index - to;
      for (var i = to; i < index; i++) Module['ccall']('velmorax_key', 'number', ['string'], ['Backspace']);
      page.wake();
    } else if (to > index && target) {
      answering = 1;
      open(target, true);
    }
    index = to;
  });

  Module['preRun'] = Module['preRun'] || [];
  Module['preRun'].push(function () {
    var start = parse(location.hash);
    history.replaceState({ velmorax: index }, '', location.href);
    if (start) {
      addOnPreMain(function () {
        open(start, false);
      });
    }
  });
})();
