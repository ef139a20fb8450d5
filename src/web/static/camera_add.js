// The cameras page's "Test": the address tried by the station, the answer shown above the
// buttons, the form left as typed (without script the button posts and shows the answer).
(function () {
  'use strict';
  var form = document.getElementById('add-camera');
  var button = document.getElementById('test-camera');
  var result = document.getElementById('probe-result');
  if (!form || !button || !result) return;
  button.addEventListener('click', function (event) {
    event.preventDefault();
    button.disabled = true;
    result.hidden = false;
    result.className = 'notice';
    result.textContent = 'Connecting ...';
    fetch('/settings/cameras/test', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Accept': 'application/json' },
      body: new URLSearchParams(new FormData(form))
    })
      .then(function (r) { return r.json(); })
      .then(function (answer) {
        result.className = 'notice ' + (answer.ok ? 'ok' : 'bad');
        result.textContent = answer.text;
      })
      .catch(function () { result.textContent = 'The station did not answer.'; })
      .then(function () { button.disabled = false; });
  });
}());
