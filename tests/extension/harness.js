// A minimal test runner for the extension's gjs tests: register cases with test(), then
// call run(), which prints each result, calls `cleanup` and ends the process with 1 when
// any case failed.
import System from 'system';

const cases = [];

export function test(name, body) {
    cases.push([name, body]);
}

export class AssertionError extends Error {}

export function assert(condition, message = 'assertion failed') {
    if (!condition)
        throw new AssertionError(message);
}

export function assertEqual(actual, expected, what = 'value') {
    const a = JSON.stringify(actual);
    const e = JSON.stringify(expected);
    if (a !== e)
        throw new AssertionError(`${what}: expected ${e}, got ${a}`);
}

export function assertThrows(body, what = 'call') {
    try {
        body();
    } catch {
        return;
    }
    throw new AssertionError(`${what} did not throw`);
}

export async function run(cleanup = () => {}) {
    let failed = 0;
    for (const [name, body] of cases) {
        try {
            await body();
            print(`ok   ${name}`);
        } catch (e) {
            failed++;
            print(`FAIL ${name}: ${e.message}`);
            if (!(e instanceof AssertionError))
                print(e.stack);
        }
    }
    print(`${cases.length - failed} of ${cases.length} passed`);
    cleanup();
    System.exit(failed === 0 ? 0 : 1);
}
