// Follows one registry entry for an element: the element re-renders whenever
// that entry changes, and only then.
import type { ReactiveController, ReactiveElement } from 'lit';
import { REGISTRY_UPDATE_EVENT, type RegistryRef, type RegistryUpdateDetail } from './registry.js';

export class RefController<T extends object> implements ReactiveController {
  private followed: RegistryRef<T> | undefined;

  constructor(
    private readonly host: ReactiveElement,
    private readonly refOf: () => RegistryRef<T> | undefined,
  ) {
    host.addController(this);
  }

  /** The entry's current value; undefined once the entry is gone. */
  get value(): T | undefined {
    const ref = this.refOf();
    return ref?.registry.get(ref.id);
  }

  private readonly onUpdate = (event: Event) => {
    if ((event as CustomEvent<RegistryUpdateDetail<T>>).detail.id === this.followed?.id) this.host.requestUpdate();
  };

  private follow(ref: RegistryRef<T> | undefined) {
    if (ref?.id === this.followed?.id && ref?.registry === this.followed?.registry) return;
    this.followed?.registry.removeEventListener(REGISTRY_UPDATE_EVENT, this.onUpdate);
    this.followed = ref;
    ref?.registry.addEventListener(REGISTRY_UPDATE_EVENT, this.onUpdate);
  }

  hostConnected(): void {
    this.follow(this.refOf());
  }

  hostUpdate(): void {
    if (this.host.isConnected) this.follow(this.refOf());
  }

  hostDisconnected(): void {
    this.follow(undefined);
  }
}
