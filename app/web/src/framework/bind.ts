/**
 * Binds a method to its instance on first access, for handlers passed to
 * child elements. Applied to anything but a method it fails when the class
 * is defined.
 */
export function bind<T extends (...args: never[]) => unknown>(
  _proto: object,
  name: string | symbol,
  descriptor: TypedPropertyDescriptor<T>,
): TypedPropertyDescriptor<T> {
  const method = descriptor.value;
  if (typeof method !== 'function') {
    throw new TypeError(`@bind can only be applied to a method, not to "${String(name)}".`);
  }
  return {
    configurable: true,
    enumerable: descriptor.enumerable,
    get(this: object): T {
      const bound = method.bind(this) as T;
      Object.defineProperty(this, name, { value: bound, configurable: true, writable: true });
      return bound;
    },
  };
}
