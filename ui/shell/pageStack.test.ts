import { describe, expect, it } from 'vitest';
import { applyMove, MAX_STACK_DEPTH, type StackEntry, type StackMove } from './pageStack';

// Walks a sequence of moves from an empty stack; answers the stack as "id:path@position" texts.
function walk(moves: StackMove[]): string[] {
  let id = 0;
  let stack: StackEntry[] = [];
  for (const m of moves) stack = applyMove(stack, m, () => ++id);
  return stack.map((e) => `${e.id}:${e.fullPath}@${e.position}`);
}

const push = (fullPath: string, position: number): StackMove => ({ kind: 'push', fullPath, position });
const back = (fullPath: string, position: number): StackMove => ({ kind: 'history', fullPath, position });

describe('page stack moves', () => {
  it.each<[string, StackMove[], string[]]>([
    ['opening on top keeps the page below', [push('/today', 0), push('/webview', 1)], ['1:/today@0', '2:/webview@1']],
    ['back shows the very page below again', [push('/today', 0), push('/webview', 1), back('/today', 0)], ['1:/today@0']],
    ['back two steps at once closes both', [push('/a', 0), push('/b', 1), push('/c', 2), back('/a', 0)], ['1:/a@0']],
    ['forward after back opens the page afresh', [push('/today', 0), push('/webview', 1), back('/today', 0), back('/webview', 1)], ['1:/today@0', '3:/webview@1']],
    ['redirect drops every open page', [push('/today', 0), push('/mine', 1), { kind: 'replace', fullPath: '/settings', position: 1 }], ['3:/settings@1']],
    ['relaunch drops every open page', [push('/today', 0), push('/webview', 1), { kind: 'relaunch', fullPath: '/today', position: 1 }], ['3:/today@1']],
    ['back into history from before a relaunch opens afresh', [push('/recipe', 0), push('/mine', 1), { kind: 'relaunch', fullPath: '/today', position: 1 }, back('/recipe', 0)], ['4:/recipe@0']],
    ['the same position with another address is replaced', [push('/a', 0), push('/b', 1), back('/c', 1)], ['1:/a@0', '3:/c@1']],
  ])('%s', (_name, moves, expected) => expect(walk(moves)).toEqual(expected));

  it(`keeps at most ${MAX_STACK_DEPTH} pages, dropping the oldest`, () => {
    const stack = walk(Array.from({ length: 12 }, (_, i) => push(`/p${i}`, i)));
    expect(stack).toHaveLength(10);
    expect(stack[0]).toBe('3:/p2@2');
    expect(stack[9]).toBe('12:/p11@11');
  });
});
