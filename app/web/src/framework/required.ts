// Declaring inputs an element cannot work without: a missing required
// property stops the element when it is attached; reading a missing required
// shared value fails. Both name the element, so the fault is found at once.

import { ContextConsumer, type Context } from '@lit/context';
import type { ReactiveElement } from 'lit';

export class ElementError extends Error {
  override readonly name = 'ElementError';
}

function tagOf(element: Element): string {
  return element.localName || element.constructor.name;
}

const requiredProperties = new WeakMap<object, string[]>();
const checkedPrototypes = new WeakSet<object>();

function missingRequiredProperty(element: ReactiveElement): string | undefined {
  for (let proto = Object.getPrototypeOf(element); proto; proto = Object.getPrototypeOf(proto)) {
    for (const name of requiredProperties.get(proto) ?? []) {
      if ((element as unknown as Record<string, unknown>)[name] === undefined) return name;
    }
  }
  return undefined;
}

/** Marks a property as required; use it beside `@property`. */
export function required(proto: ReactiveElement, name: string): void {
  const names = requiredProperties.get(proto) ?? [];
  names.push(name);
  requiredProperties.set(proto, names);
  if (checkedPrototypes.has(proto)) return;
  checkedPrototypes.add(proto);
  const connected = proto.connectedCallback;
  proto.connectedCallback = function (this: ReactiveElement) {
    const missing = missingRequiredProperty(this);
    if (missing !== undefined) {
      throw new ElementError(`<${tagOf(this)}> is missing the required property "${missing}".`);
    }
    connected.call(this);
  };
}

/**
 * A shared value from the nearest ancestor that provides it, followed while
 * it changes; reading it before it is provided throws an `ElementError`.
 */
export function consumeRequired<T>(context: Context<unknown, T>) {
  return (proto: ReactiveElement, name: string): void => {
    const store = Symbol(name);
    type Host = ReactiveElement & { [store]?: T };
    (proto.constructor as typeof ReactiveElement).addInitializer((element) => {
      new ContextConsumer(element, {
        context,
        subscribe: true,
        callback: (value: T) => {
          (element as Host)[store] = value;
        },
      });
    });
    Object.defineProperty(proto, name, {
      configurable: true,
      get(this: Host) {
        const value = this[store];
        if (value === undefined) {
          throw new ElementError(`<${tagOf(this)}> is missing the required shared value "${String(context)}".`);
        }
        return value;
      },
    });
  };
}
