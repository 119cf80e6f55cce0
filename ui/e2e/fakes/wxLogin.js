// Stand-in for WeChat's web-login script in the browser tests (WeChat cannot be reached from here). Its
// WxLogin widget draws a "QR code" whose scan button asks the test service's development identity provider
// for a code, then returns it the way the test chose in window.__fakeWx:
//   returnBy "message" (default): posts the WeChat return message as JSON text from this page's origin;
//   returnBy "redirect": sends the whole tab to the redirect address with code and state, as WeChat does
//   for a browser.
(function () {
  function WxLogin(opts) {
    var box = document.getElementById(opts.id);
    if (!box) throw new Error('WxLogin: no element #' + opts.id);
    window.__wxLoginOpts = opts;
    var target = new URL(decodeURIComponent(opts.redirect_uri));
    var scan = document.createElement('button');
    scan.type = 'button';
    scan.className = 'fake-wx-scan';
    scan.textContent = '模拟扫码';
    scan.onclick = function () {
      var how = window.__fakeWx || {};
      var user = how.user || 'wxuser';
      fetch(target.origin + '/api/dev/identity/code?provider=wx&user=' + encodeURIComponent(user))
        .then(function (r) { return r.json(); })
        .then(function (j) {
          if (how.returnBy === 'redirect') {
            target.searchParams.set('code', j.code);
            target.searchParams.set('state', opts.state);
            window.top.location.href = target.href;
            return;
          }
          window.postMessage(JSON.stringify({ type: 'kpt_wx_code', code: j.code, state: opts.state }), location.origin);
        });
    };
    box.appendChild(scan);
  }
  window.WxLogin = WxLogin;
})();
