import { LitElement, css, html, nothing } from 'lit';
import { customElement, property } from 'lit/decorators.js';
import { unsafeHTML } from 'lit/directives/unsafe-html.js';
import { required } from '../framework/required.js';
import { ICONS, type IconName } from './icons.js';
import { borderBox } from './styles.js';

/** One glyph of the icon set; it takes the size of its host. */
@customElement('ui-icon')
export class UiIcon extends LitElement {
  static override styles = [
    borderBox,
    css`
      :host {
        display: inline-block;
        width: 1.25em;
        height: 1.25em;
        flex: none;
        line-height: 0;
      }
      svg {
        width: 100%;
        height: 100%;
      }
    `,
  ];

  @required @property() name!: IconName;

  protected override render() {
    const glyph = ICONS[this.name];
    // The glyphs are our own bundled files, not outside input.
    return glyph ? html`${unsafeHTML(glyph)}` : nothing;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-icon': UiIcon;
  }
}
