import { describe, expect, it } from 'vitest';
import { httpOrigin, parseBuildTime, resolveServiceBase } from './config';

describe('service address', () => {
  it.each([
    ['http://127.0.0.1:9000', 'http://127.0.0.1:9000'],
    ['http://127.0.0.1:9000/', 'http://127.0.0.1:9000'],
    ['HTTPS://Example.ORG', 'https://example.org'],
    ['https://example.org:443', 'https://example.org'],
    ['http://[::1]:8787', 'http://[::1]:8787'],
    ['lumora://app', null],
    ['ftp://example.org', null],
    ['http://example.org/api', null],
    ['http://example.org/?x=1', null],
    ['http://user:pw@example.org', null],
    ['not an address', null],
    ['', null],
    [undefined, null],
  ])('%s → %s', (text, expected) => expect(httpOrigin(text)).toBe(expected));

  const none = { fromHost: null, fromBuild: undefined, pageOrigin: undefined, buildDefault: undefined };
  it.each([
    ['the desktop program wins', { ...none, fromHost: 'http://127.0.0.1:9000', fromBuild: 'https://built.example', pageOrigin: 'lumora://app' }, 'http://127.0.0.1:9000'],
    ['an explicit build address beats the page origin', { ...none, fromBuild: 'https://built.example', pageOrigin: 'http://127.0.0.1:9000' }, 'https://built.example'],
    ['the web edition talks to its own origin', { ...none, fromBuild: '', pageOrigin: 'http://127.0.0.1:9000', buildDefault: 'http://127.0.0.1:8787' }, 'http://127.0.0.1:9000'],
    ['the desktop origin is not a service', { ...none, pageOrigin: 'lumora://app', buildDefault: 'http://10.0.0.2:8787' }, 'http://10.0.0.2:8787'],
    ['a file page with nothing configured', { ...none, pageOrigin: 'null' }, 'http://127.0.0.1:8787'],
  ])('%s', (_name, sources, expected) => expect(resolveServiceBase(sources)).toBe(expected));
});

describe('build time', () => {
  it.each([
    ['1785772800000', 1785772800000],
    [' 1785772800000 ', 1785772800000],
    ['0', null],
    ['', null],
    ['1.7e12', null],
    ['2026-08-05', null],
    [undefined, null],
  ])('%j → %s', (text, expected) => expect(parseBuildTime(text)).toBe(expected));
});

describe('platform sign-in pages', () => {
  it('default to the platforms\' public addresses', async () => {
    const { signInUrls } = await import('./config');
    expect(signInUrls.wxLoginScript).toBe('https://res.wx.qq.com/connect/zh_CN/htmledition/js/wxLogin.js');
    expect(signInUrls.dyAuthorize).toBe('https://open.douyin.com/platform/oauth/connect/');
  });
});
