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
  // What the page shows, reported too: the tests check what a person would see.
  function show(text, reason) {
    document.getElementById('state').textContent = text;
    document.getElementById('reason').textContent = reason || '';
    report('shows', {text: text, reason: reason || '', hash: location.hash});
  }

  var names = Object.getOwnPropertyNames(window).filter(function (n) {
    return n.indexOf('QXH_') === 0 && typeof window[n] === 'function';
  });
  report('functions', names);

  window.addEventListener('error', function (e) { report('error', String(e.message)); });
  var handlers = {};
  function on(path, handler) { handlers[path] = handler; }
  if (typeof QXH_EventSource === 'function') {
    QXH_EventSource(function (path, value) {
      // The station clears the battery notice on every tick of a session: not worth a report.
      if (path !== '/notifications/removeNotification') report('event', {path: path, value: value});
      if (handlers[path]) handlers[path](value);
    });
  }

  // A frame of another origin (the observer's): it must not see any page function. A run that
  // times the station leaves this probe out (window.stationOtherOrigin = false).
  if (observer && window.stationOtherOrigin !== false)
    document.getElementById('other').src = observer + '/other.html';

  // Sign-in: the identity provider's page comes up in its own browser below the header; its
  // answer arrives as a page event, the page fetches the tokens and signs the station in.
  function signIn() {
    try { sessionStorage.removeItem('signedOut'); } catch (e) {}
    report('signingIn', {});
    QXH_showBrowser(2, true);
  }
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
      // The provider's part is done: the station closes its login windows.
      fetch('/app/oauth/close-login', {method: 'POST'}).catch(function () {});
      QXH_doFMSLogin(claims.preferred_username, '', true, '', tokens.access_token,
                     tokens.refresh_token, '');
    }).catch(function (e) {
      signingIn = false;
      report('error', 'sign-in: ' + e.message);
      show('Sign-in failed', e.message);
    });
  });
  // The scripts the station runs in the page: each is reported, and the ones the sample shows
  // update the view.
  var shown = {};
  function stationCall(name, handler) {
    window[name] = function () {
      var args = Array.prototype.slice.call(arguments);
      report('call', {name: name, args: args});
      if (handler) handler.apply(null, args);
    };
  }
  ['closeReleaseNotes', 'enableButton1', 'exitThumbnailMode',
   'onAboutToDisconnect', 'onMediaPickerContentsChanged',
   'onNetworkTestCompleted', 'remoteViewSizePreventingHD', 'scriptedConnect', 'sendVideoSizes',
   'setAltInterfaceAllowed', 'setBatteryStatus', 'setContactListStatusMessage',
   'setDefaultAdvancedControlsTab', 'setFullScreenAllowed', 'setLiveChatEnabled',
   'setLocalMicSliderPosition', 'setRemoteBrightnessVisibility', 'setRemoteSpeakerSliderPosition',
   'showConnectionRetryButton', 'showMainUI', 'showReleaseNotes', 'updateDialog',
   // The session's panels, the stethoscope and the framed pages: the sample shows none.
   'disconnectAllGuests', 'enableAdvancedControlTab', 'forcedDualVideo', 'forcedLeaveDualVideo',
   'onVerifyFrameLoaded', 'setActiveAdvancedControlTab', 'setAudioSourceNames',
   'setBandwidthPreference', 'setDualVideoAllowed', 'setEkoStethoscopeBatteryLevel',
   'setEkoStethoscopeDisconnected', 'setEkoStethoscopeSignalStrength',
   'setEkoStethoscopeSignalStrengthSupported', 'setNetworkVideoMode', 'setPluriSenceDefaultRole',
   'setStethoscopeAudioRendering', 'setStethoscopeDefaultVolume', 'setStethoscopeError',
   'setStethoscopeStatusText', 'setStrokeDialogImagePosition', 'setYVPellorAudio',
   'setYVTessalyV2Audio'
  ].forEach(function (name) { stationCall(name); });
  // Why a connection or a sign-in failed, as the station tells it.
  stationCall('connectingToRobotError', function (title, text) {
    showRobots('Connection failed: ' + [title, text].filter(Boolean).join(': '));
  });
  stationCall('onFailedConnection', function () {
    showRobots('Connection failed: the robot could not be reached');
  });
  stationCall('loginError', function () {
    var args = Array.prototype.slice.call(arguments).filter(function (a) {
      return typeof a === 'string' && a;
    });
    signingIn = false;
    showSignIn('Sign-in failed', args.join(': ') || 'the service refused the sign-in');
  });
  // The session's statistics, sent several times a second: the sample shows none (and does not
  // report them).
  ['setAdvancedControlsNetMeter', 'setAdvancedControlsWifiMeter', 'updateBandwidthClampInfo',
   'updateFPSCPU', 'updateIDsandTime'].forEach(function (name) {
    window[name] = function () {};
  });
  var rootScope = {setChatParameters: function () {}};
  window.getRootScope = function () { return rootScope; };

  // With an observer that paces it (the end-to-end tests), the page walks the whole scenario
  // itself: each step waits until the observer answers its name.
  var auto = observer && window.stationAutoSession;
  // Resolves true for the one page that takes the step (of the station's pages, only one
  // signs in, connects, ...).
  function step(name) {
    return fetch(observer + '/step/' + name).then(function (r) { return r.text(); })
      .then(function (t) { return t === 'go'; }).catch(function () { return false; });
  }
  function when(name, action) { step(name).then(function (go) { if (go) action(); }); }
  function button(text, action) {
    var b = document.createElement('button');
    b.textContent = text;
    b.onclick = action;
    return b;
  }
  function view(nodes) {
    var v = document.getElementById('view');
    v.innerHTML = '';
    nodes.forEach(function (n) { v.appendChild(n); });
  }
  function line(text, id) {
    var d = document.createElement('div');
    d.textContent = text;
    if (id) d.id = id;
    return d;
  }

  // The healthcare applications the station registers after each sign-in, one button each;
  // the one opened shows in the frame below the view, and the station is told which one is on
  // show (it keeps another application's popups for that application's own frame). A page
  // name in window.stationAutoApplication opens by itself once registered.
  var applications = [];
  var appFrame = document.getElementById('application');
  function showApplications(note) {
      var list = document.getElementById('applications');
      list.innerHTML = '';
      applications.forEach(function(a, index) {
          if (a.name)
              list.appendChild(button(a.name, function() { openApplication(index, a.url); }));
      });
      if (note) list.appendChild(line(note, 'applicationNote'));
  }
  function openApplication(index, url) {
      if (!applications[index]) return;
      QXH_setVuradicareAppIndex(index);
      appFrame.hidden = false;
      appFrame.src = url;
      showApplications();
      report('application', {index: index, url: url});
  }
  function closeApplications() {
      applications = [];
      appFrame.hidden = true;
      appFrame.removeAttribute('src');
      showApplications();
  }
  // Raised first at every registration: the list starts anew.
  on('/healthcareApplication/setLaunchVuradicareApplicationInDefaultBrowser', closeApplications);
  on('/healthcareApplication/registerApplication', function(a) {
      applications.push(a);
      showApplications();
      // The list as the page holds it (reports may reach the observer in any order).
      report('applications', applications.map(function(r) { return r.name + ' ' + r.url; }));
      if (window.stationAutoApplication && window.stationAutoApplication === a.name)
          openApplication(applications.length - 1, a.url);
  });
  // A popup of one application that belongs to another: that one shows the address.
  on('/healthcareApplication/openApplicationNewUrl',
     function(target) { openApplication(target.index, target.url); });
  on('/healthcareApplication/show-load-failure', function(failure) {
      var a = applications[failure.index];
      showApplications((a ? a.name : 'An application') + ' could not be loaded');
  });
  on('/healthcareApplication/reloadAll', function() {
      if (!appFrame.hidden) appFrame.src = appFrame.src;
  });
  // Every sign-out (the person's, the automatic one) takes the user's other windows with it:
  // an application's popups, the support chat, would show the next person the earlier one's.
  on('/app/signout', function() {
      if (typeof QXH_closeSecondaryBrowsers === 'function') QXH_closeSecondaryBrowsers();
  });

  // The robot list, as the station sends it once the sign-in is complete.
  var robots = {};
  function showRobots(reason) {
    show('Robots', reason);
    var rows = Object.keys(robots).sort().map(function (name) {
      var row = line(name + ' (' + robots[name].status + ') ');
      row.className = 'robot';
      row.appendChild(button('Connect', function () { connect(name); }));
      return row;
    });
    rows.push(button('Sign out', signOut));
    view(rows);
  }
  on('/connections/addEndpoints', function (list) {
    robots = list || {};
    showRobots();
    report('robots', Object.keys(robots).sort());
    launchSession();
    if (auto && !shown.robots) {
      shown.robots = true;
      var name = typeof auto === 'string' ? auto : Object.keys(robots).sort()[0];
      when('connect', function () { connect(name); });
    }
  });
  function connect(name) {
    show('Connecting to ' + name);
    QXH_connectToEndPoint(name, false, false, '');
  }
  // A link asked for a session (the station found the care location): the robot whose SIP
  // address it names is connected, once the robot list is there.
  var launch = null;
  function launchSession() {
    if (!launch || !Object.keys(robots).length) return;
    var uri = String(launch.endpointSipUri || '').toLowerCase();
    launch = null;
    var name = Object.keys(robots).filter(function (n) {
      return String(robots[n].sipUri || '').toLowerCase() === uri;
    })[0];
    if (name) connect(name);
    else showRobots('The link names no robot of the list (' + uri + ')');
  }
  on('/smartlink/launchSession', function (request) {
    launch = request || {};
    report('launch', launch);
    launchSession();
  });

  // The session: head and drive commands go to the robot through page functions.
  var steering = [
    ['Look left', function () { QXH_sendQXHCommand('headMoveDelta', '-2 0'); }],
    ['Look right', function () { QXH_sendQXHCommand('headMoveDelta', '2 -1'); }],
    ['Zoom 2x', function () { QXH_sendRobotHeadControl('-ZoomToValue 2 0'); }],
    ['Drive forward', function () { QXH_sendQXHCommand('drive', '0.3 0'); }]
  ];
  stationCall('setConnectedRobotFriendlyName', function (name) {
    show('In session with ' + name);
    // Connected: the page starts the session's media, as the web application does; the
    // station then sets the robot up (its kind, battery, heartbeat).
    QXH_farrowbyStartup(false, 0, 0, 640, 360, 0, 0, 0, 0, 1.0);
    var nodes = steering.map(function (s) { return button(s[0], s[1]); });
    nodes.push(button('Disconnect', disconnect));
    nodes.push(line(batteryText(), 'battery'));
    nodes.push(line('', 'notice'));
    view(nodes);
    if (auto) {
      when('steer', function () {
        steering.slice(1).forEach(function (s) { s[1](); });
        report('steered', {});
      });
    }
  });
  // The latest level, also one that came before the session's view.
  var batteryLevel = null;
  function batteryText() {
    return 'Battery: ' + (batteryLevel === null ? 'unknown' : Math.round(batteryLevel) + ' %');
  }
  stationCall('setBatteryLevel', function (level) {
    batteryLevel = level;
    var b = document.getElementById('battery');
    if (b) b.textContent = batteryText();
  });
  on('/notifications/priorityNotification', function (notice) {
    var n = document.getElementById('notice');
    if (n) n.textContent = notice.notificationText;
    if (auto && notice.notificationId === 65) when('disconnect', disconnect);
  });
  function disconnect() {
    show('Disconnecting');
    QXH_disconnectWithResultCode(1, '');
  }
  // reconnecting: the station tries again by itself; failed: the session did not end as asked.
  stationCall('onDisconnected', function (reconnecting, failed) {
    batteryLevel = null;
    if (reconnecting) show('Reconnecting', 'The connection was lost; the station tries again');
    else showRobots(failed ? 'The session ended: the connection to the robot was lost'
                           : 'The session ended');
    if (auto) when('signout', signOut);
  });
  // A close during a session: the station asks the page first, which ends the session and
  // closes again. With window.stationOnClose = 'ask' it asks the person first, who may stay.
  function endSessionAndClose() {
    show('Closing');
    QXH_disconnectWithResultCode(1, '');
    QXH_closeApp();
  }
  on('/app/closed', function () {
    if (window.stationOnClose !== 'ask') return endSessionAndClose();
    var state = document.getElementById('state').textContent;
    var session = Array.prototype.slice.call(document.getElementById('view').childNodes);
    show('End the session and close?');
    view([button('End the session', endSessionAndClose), button('Stay', function () {
      show(state);
      view(session);
    })]);
  });
  function signOut() {
    try { sessionStorage.setItem('signedOut', '1'); } catch (e) {}
    show('Signing out');
    report('signingOut', {});
    QXH_onSignout();
  }

  // The station calls this once its sign-in has completed.
  window.loginSuccess = function () {
    signingIn = false;
    report('signedIn', {});
    show('Signed in');
  };

  function showSignIn(text, reason) {
    show(text, reason);
    view([button('Sign in', signIn)]);
  }
  // The value of a parameter of the address's fragment ("#!/page?error=...").
  function hashParameter(name) {
    var query = location.hash.split('?')[1] || '';
    var found = '';
    query.split('&').forEach(function (pair) {
      var kv = pair.split('=');
      if (kv[0] === name) found = decodeURIComponent((kv[1] || '').replace(/\+/g, ' '));
    });
    return found;
  }
  // The page the address names, as the web application routes it: at load and whenever the
  // station navigates by fragment (sign-out, the robot list, error pages keep the document).
  function route() {
    var hash = location.hash;
    var signedOut = false;
    try { signedOut = sessionStorage.getItem('signedOut') === '1'; } catch (e) {}
    if (typeof QXH_showBrowser !== 'function') {
      show('No page functions');
    } else if (hash.indexOf('#!/robots') === 0) {
      if (Object.keys(robots).length) {
        showRobots();
      } else {
        show('Waiting for the robot list');
        QXH_repopulateContactList();
      }
    } else if (hash.indexOf('#!/signedOut') === 0) {
      robots = {};
      closeApplications();
      signingIn = false;
      showSignIn('Signed out', 'You have signed out');
      if (auto) when('signinagain', signIn);
    } else if (hash.indexOf('#!/connectingerror') === 0) {
      showSignIn('Cannot connect', hashParameter('error') || 'the service cannot be reached');
    } else if (hash.indexOf('#!/signInError') === 0) {
      signingIn = false;
      showSignIn('Sign-in failed', hashParameter('error') || 'the sign-in did not complete');
    } else if (observer && window.stationAutoSignIn && !signedOut) {
      show('Ready to sign in');
      when('signin', signIn);
    } else {
      showSignIn(signedOut ? 'Signed out' : 'Ready to sign in');
    }
  }
  window.addEventListener('hashchange', route);

  report('loaded', {url: location.href});
  route();
})();
