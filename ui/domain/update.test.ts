import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getTexts } from '../core/texts';

// The skipped version lives for the whole run, so each test loads a fresh copy of the module.
let update: typeof import('./update');

beforeEach(async () => {
  vi.resetModules();
  update = await import('./update');
});
afterEach(() => vi.unstubAllGlobals());

type Call = { url: string; method: string; headers: Record<string, string>; body: unknown };

function service(reply: () => Response | Promise<Response>): Call[] {
  const calls: Call[] = [];
  vi.stubGlobal('fetch', async (url: string, init: RequestInit) => {
    calls.push({
      url,
      method: String(init.method),
      headers: init.headers as Record<string, string>,
      body: init.body ? JSON.parse(String(init.body)) : null,
    });
    return reply();
  });
  return calls;
}

function desktop(version: () => Promise<string>, invoke: (c: string, a: object) => Promise<unknown> = async () => null) {
  const opened: string[] = [];
  const invoked: [string, object][] = [];
  vi.stubGlobal('window', {
    __LUMORA_HOST__: {
      invoke: (c: string, a: object) => {
        invoked.push([c, a]);
        return invoke(c, a);
      },
      version,
      notify: () => {},
      open: (t: string) => opened.push(t),
    },
  });
  return { opened, invoked };
}

const json = (v: unknown) => new Response(JSON.stringify(v), { status: 200 });

describe('asking the service', () => {
  it('the desktop reports its platform and the host version, without the user id', async () => {
    desktop(async () => '1.4.2');
    const calls = service(() => json({ ok: true, hasUpdate: true, version: '1.5.0', notes: '新\n功能', url: 'https://d.example/l.exe', forceUpdate: true }));
    await expect(update.checkUpdate()).resolves.toEqual({
      info: { hasUpdate: true, version: '1.5.0', notes: '新\n功能', url: 'https://d.example/l.exe', forceUpdate: true },
      currentVersion: '1.4.2',
    });
    expect(calls).toHaveLength(1);
    expect(calls[0]).toMatchObject({ url: 'http://127.0.0.1:8787/api/update/check', method: 'POST' });
    expect(calls[0].body).toEqual({ product: 'lumora', platform: 'deskhost', currentVersion: '1.4.2' });
    expect(calls[0].headers['x-anon-id']).toBeUndefined();
  });

  it.each([
    ['the host cannot tell', async () => Promise.reject(new Error('gone'))],
    ['the host answers nothing', async () => '  '],
  ])('the built-in version is reported when %s', async (_n, version) => {
    desktop(version);
    const calls = service(() => json({ hasUpdate: false }));
    expect((await update.checkUpdate()).currentVersion).toBe('1.4.0');
    expect(calls[0].body).toMatchObject({ currentVersion: '1.4.0' });
  });

  it.each([
    ['the network is down', () => Promise.reject(new TypeError('offline'))],
    ['the service refuses', () => new Response('{"error":"bad_request","message":"版本号格式不正确"}', { status: 400 })],
    ['the reply is empty', () => new Response('', { status: 200 })],
    ['the reply is not an object', () => json([1])],
  ])('info is null when %s', async (_n, reply) => {
    service(reply as () => Promise<Response>);
    await expect(update.checkUpdate()).resolves.toEqual({ info: null, currentVersion: '1.4.0' });
  });

  it('members of the wrong type read as absent', async () => {
    service(() => json({ hasUpdate: 'yes', version: 2, url: ['x'], forceUpdate: 1 }));
    expect((await update.checkUpdate()).info).toEqual({ hasUpdate: false, version: '', notes: '', url: '', forceUpdate: false });
  });
});

describe('what a check shows', () => {
  const info = (over = {}) => ({ hasUpdate: true, version: '1.5.0', notes: '', url: '', forceUpdate: false, ...over });

  it.each([
    ['no answer', null, '1.4.0', '检查失败，请检查网络后重试'],
    ['no update', info({ hasUpdate: false }), '1.4.0', '当前已是最新版本（v1.4.0）'],
    ['no update, version unknown', info({ hasUpdate: false }), '', '当前已是最新版本'],
  ])('%s', (_n, i, currentVersion, status) => {
    expect(update.outcomeOf({ info: i, currentVersion })).toEqual({ status, offer: null });
  });

  it('an update opens the dialog until it is put off; a newer one opens it again', () => {
    expect(update.outcomeOf({ info: info(), currentVersion: '1.4.0' })).toEqual({ status: '', offer: info() });
    update.markSkipped('1.5.0');
    expect(update.outcomeOf({ info: info(), currentVersion: '1.4.0' })).toEqual({ status: '已更新到 v1.5.0（稍后提醒）', offer: null });
    expect(update.outcomeOf({ info: info({ version: '1.5.1' }), currentVersion: '1.4.0' }).offer).toEqual(info({ version: '1.5.1' }));
    update.markSkipped();
    expect(update.isSkipped('1.5.0')).toBe(false);
    expect(update.isSkipped('')).toBe(false);
  });

  it('an update without a version cannot be put off: there is nothing to remember', () => {
    update.markSkipped('');
    expect(update.outcomeOf({ info: info({ version: '' }), currentVersion: '1.4.0' }).offer).not.toBeNull();
  });

  it('the skipped version is held for this run only', async () => {
    update.markSkipped('1.5.0');
    vi.resetModules();
    const fresh = await import('./update');
    expect(fresh.isSkipped('1.5.0')).toBe(false);
  });
});

describe('pressing "检查更新"', () => {
  it('a second press while a check runs starts nothing; the next press after it does', async () => {
    let answer: (v: { info: null; currentVersion: string }) => void = () => {};
    const check = vi.fn(() => new Promise<{ info: null; currentVersion: string }>((r) => (answer = r)));
    const checker = new update.UpdateChecker(check);
    const started = vi.fn();
    const first = checker.run(started);
    const second = checker.run(started);
    await expect(second).resolves.toBeNull();
    expect(checker.busy).toBe(true);
    answer({ info: null, currentVersion: '1.4.0' });
    await expect(first).resolves.toEqual({ status: '检查失败，请检查网络后重试', offer: null });
    expect(check).toHaveBeenCalledOnce();
    expect(started).toHaveBeenCalledOnce();
    expect(checker.busy).toBe(false);
    void checker.run();
    expect(check).toHaveBeenCalledTimes(2);
  });

  it('a check that throws still ends, as a failed check', async () => {
    const checker = new update.UpdateChecker(() => Promise.reject(new Error('x')));
    await expect(checker.run()).resolves.toMatchObject({ status: '检查失败，请检查网络后重试' });
    expect(checker.busy).toBe(false);
  });
});

describe('handing over the download', () => {
  it('the desktop downloads through the host; when the host refuses, the address opens in the browser', async () => {
    const ok = desktop(async () => '1.4.0');
    await expect(update.goDownload(' https://d.example/lumora.exe ')).resolves.toBe('host');
    expect(ok.invoked).toEqual([['download_and_open', { url: 'https://d.example/lumora.exe' }]]);
    expect(ok.opened).toEqual([]);

    const refused = desktop(async () => '1.4.0', async () => Promise.reject(new Error('签名无效')));
    await expect(update.goDownload('https://d.example/lumora.exe')).resolves.toBe('browser');
    expect(refused.opened).toEqual(['https://d.example/lumora.exe']);
  });

  it('a browser opens a new window cut off from this page, or the page itself when none opens', async () => {
    const popup = { opener: {} as unknown, location: { href: '' } };
    const assign = vi.fn();
    vi.stubGlobal('window', { open: vi.fn(() => popup), location: { assign } });
    await expect(update.goDownload('https://d.example/')).resolves.toBe('browser');
    expect(popup).toEqual({ opener: null, location: { href: 'https://d.example/' } });
    expect(assign).not.toHaveBeenCalled();

    vi.stubGlobal('window', { open: () => null, location: { assign } });
    await update.goDownload('https://d.example/');
    expect(assign).toHaveBeenCalledWith('https://d.example/');
  });

  it.each([
    ['', 'none'],
    ['   ', 'none'],
    ['javascript:alert(1)', 'invalid'],
    ['file:///etc/passwd', 'invalid'],
    ['not an address', 'invalid'],
  ])('%j is never opened (%s)', async (url, route) => {
    const host = desktop(async () => '1.4.0');
    await expect(update.goDownload(url)).resolves.toBe(route);
    expect(host.invoked).toEqual([]);
    expect(host.opened).toEqual([]);
  });
});

describe('the card', () => {
  it.each([
    ['a plain browser', {}, 'Mozilla/5.0 (X11; Linux x86_64)', false],
    ['the desktop program', { __LUMORA_HOST__: { invoke: () => null } }, 'Mozilla/5.0', true],
    ['a WeChat mini-program web view', {}, 'Mozilla/5.0 miniProgram', true],
    ['the phone shell', { __LUMORA_PHONE__: { platform: 'android' } }, 'Mozilla/5.0', true],
  ])('offers the check in %s: %s', (_n, win, userAgent, shown) => {
    vi.stubGlobal('window', win);
    vi.stubGlobal('navigator', { userAgent });
    expect(update.shouldShowUpdateEntry()).toBe(shown);
  });

  it('shows the version with its build', () => {
    expect(update.displayVersion()).toBe('1.4.0+dev');
  });

  it.each([
    ['the built-in footer', getTexts().footerHtml, ['作息、打卡、食谱与计划都只写在这台电脑上；登录账号后可选择把副本保存到云端。', '遇到问题或有好点子，欢迎在「我的」页面提交反馈。']],
    ['line breaks and divisions', '<div> 一 </div><div>二<br>三<br/></div>\n\n', ['一', '二', '三']],
    ['other tags go, entities are read', '<b>A &amp; B</b> &lt;备案&gt;<span class="x">号</span>', ['A & B <备案>号']],
    ['nothing', '', []],
    ['not text', undefined, []],
  ])('footer lines: %s', (_n, html, lines) => {
    expect(update.footerLines(html)).toEqual(lines);
  });
});
