// The sample front end's script. Every step goes through page functions (QXH_...), REST routes
// of this host, or the page events the station raises.
(function () {
  'use strict';
  var observer = window.stationObserver || '';
  var instance = Math.random().toString(36).slice(2);

  function report(kind, value) {
    if (!observer) return;
    // no-cors: the observer only records, and the page needs no answer.
    fetch(observer + '/report/' + kind, {
      method: 'POST', mode: 'no-cors',
      body: JSON.stringify({instance: instance, origin: location.origin, value: value})
    }).catch(function () {});
  }
  function show(text) { document.getElementById('state').textContent = text; }

  var names = Object.getOwnPropertyNames(window).filter(function (n) {
    return n.indexOf('QXH_') === 0 && typeof window[n] === 'function';
  });
  report('functions', names);

  window.addEventListener('error', function (e) { report('error', String(e.message)); });
  var handlers = {};
  function on(path, handler) { handlers[path] = handler; }
  if (typeof QXH_EventSource === 'function') {
    QXH_EventSource(function (path, value) {
      report('event', {path: path, value: value});
      if (handlers[path]) handlers[path](value);
    });
  }

  // A frame of another origin (the observer's): it must not see any page function.
  if (observer) document.getElementById('other').src = observer + '/other.html';

  // Sign-in: the identity provider's page comes up in its own browser below the header; its
  // answer arrives as a page event, the page fetches the tokens and signs the station in.
  function signIn() { QXH_showBrowser(2, true); }
  var signingIn = false;
  on('/idp/oauth/token-request', function (request) {
    if (signingIn) return;
    signingIn = true;
    show('Signing in');
    var tokens;
    fetch(request.tokenRequestUrl, {
      method: 'POST', headers: {'Content-Type': 'application/x-www-form-urlencoded'},
      body: request.tokenRequestBody
    }).then(function (r) { return r.json(); }).then(function (t) {
      tokens = t;
      return fetch(request.userInfoRequestUrl, {headers: {Authorization: 'Bearer ' + t.access_token}});
    }).then(function (r) { return r.json(); }).then(function (claims) {
      report('tokens', {user: claims.preferred_username});
      QXH_doFMSLogin(claims.preferred_username, '', true, '', tokens.access_token,
                     tokens.refresh_token, '');
    }).catch(function (e) { signingIn = false; report('error', 'sign-in: ' + e.message); show('Sign-in failed'); });
  });
  // The station calls this once its sign-in has completed.
  window.loginSuccess = function () { report('signedIn', {}); show('Signed in'); };

  report('loaded', {url: location.href});
  if (typeof QXH_showBrowser !== 'function') {
    show('No page functions');
  } else if (window.stationAutoSignIn) {
    signIn();
  } else {
    show('Ready to sign in');
    var button = document.createElement('button');
    button.textContent = 'Sign in';
    button.onclick = signIn;
    document.getElementById('view').appendChild(button);
  }
})();
