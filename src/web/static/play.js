// The recording page: a new start time plays from there without reloading the page.
(function () {
  'use strict';
  var player = document.getElementById('player');
  var seek = document.getElementById('seek');
  if (!player || !seek) return;
  seek.addEventListener('submit', function (event) {
    event.preventDefault();
    var t = Math.max(0, parseFloat(seek.elements.t.value) || 0);
    player.src = '/media/' + player.getAttribute('data-row') + '.mp4?t=' + t;
    player.play().catch(function () {});
    history.replaceState(null, '', '/play/' + player.getAttribute('data-row') + '?t=' + t);
  });
})();
