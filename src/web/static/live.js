// Live pages: each tile's state (signal, armed, recording) kept current from /api/cameras,
// and the admins' arm and record switches sent without leaving the page.
(function () {
  'use strict';
  var tiles = document.querySelectorAll('figure.tile');
  if (!tiles.length) return;
  var labels = { arm: ['Arm', 'Disarm'], record: ['Record', 'Stop recording'] };

  function show(camera) {
    var tile = document.querySelector('figure.tile[data-camera="' + camera.number + '"]');
    if (!tile) return;
    ['signal', 'armed', 'recording'].forEach(function (state) {
      var badge = tile.querySelector('[data-state="' + state + '"]');
      if (!badge) return;
      badge.classList.toggle('on', !!camera[state]);
      badge.classList.toggle('off', !camera[state]);
    });
    [['arm', camera.armed], ['record', camera.recording]].forEach(function (pair) {
      var button = tile.querySelector('button[data-switch="' + pair[0] + '"]');
      if (!button) return;
      button.form.querySelector('input[name="on"]').value = pair[1] ? '0' : '1';
      button.textContent = labels[pair[0]][pair[1] ? 1 : 0];
    });
  }

  function refresh() {
    fetch('/api/cameras', { credentials: 'same-origin' })
      .then(function (r) { return r.ok ? r.json() : null; })
      .then(function (data) { if (data) data.cameras.forEach(show); })
      .catch(function () {});
  }

  document.addEventListener('submit', function (event) {
    var form = event.target;
    if (!form.classList.contains('switch')) return;
    event.preventDefault();
    var body = new URLSearchParams(new FormData(form));
    fetch(form.action, {
      method: 'POST', credentials: 'same-origin', body: body,
      headers: { 'X-CSRF-Token': body.get('csrf') }
    }).then(refresh, refresh);
  });

  // A browser keeps six connections to one server: a grid of more cameras than that would
  // hold them all with streams (and starve this page's own requests), so it asks for one
  // picture after another instead, each as soon as the last has arrived.
  var grid = document.getElementById('grid');
  if (grid && tiles.length > 4) {
    Array.prototype.forEach.call(grid.querySelectorAll('figure.tile img'), function (img) {
      var camera = img.closest('figure').getAttribute('data-camera');
      var count = 0;
      function next() { img.src = '/live/' + camera + '.jpg?i=' + (++count); }
      img.addEventListener('load', function () { setTimeout(next, 0); });
      img.addEventListener('error', function () { setTimeout(next, 1000); });
      next();
    });
  }

  setInterval(refresh, 2000);
  refresh();
})();
