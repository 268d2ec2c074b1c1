import { LitElement, css, html, unsafeCSS } from 'lit';
import { customElement } from 'lit/decorators.js';
import { accountCard, accountCardStyles, colorCycleKeyframes } from './account-card.js';
import { pseudoRandom } from './pseudo-random.js';
import { borderBox } from '../styles.js';
import './ui-vantory.js';

const CARDS = 12;

// One burst per card, computed once when the module loads.
const cardStyles = Array.from({ length: CARDS }, (_, i) => {
  const angle = (180 + (i / CARDS) * 180 + pseudoRandom(i, 12.34) * 20) * (Math.PI / 180);
  const distance = 150 + pseudoRandom(i, 45.67) * 100;
  const left = 50 + Math.cos(angle) * distance;
  const top = 50 + Math.sin(angle) * distance;
  const turn = -180 + pseudoRandom(i, 78.9) * 360;
  return `
    .card-${i} { animation: burst-${i} 8s ease-out infinite; animation-delay: ${((i / CARDS) * 0.4).toFixed(3)}s; }
    .card-${i} .card { animation: card-color 3s steps(1) infinite; animation-delay: ${(-0.25 * i).toFixed(2)}s; }
    @keyframes burst-${i} {
      0%, 40% { left: 50%; top: 62%; opacity: 0; transform: translate(-50%, -50%) rotate(0deg) scale(0.4); }
      45% { opacity: 1; }
      85% { left: ${left.toFixed(2)}%; top: ${top.toFixed(2)}%; opacity: 1; transform: translate(-50%, -50%) rotate(${turn.toFixed(1)}deg) scale(1); }
      100% { left: ${left.toFixed(2)}%; top: ${top.toFixed(2)}%; opacity: 0; transform: translate(-50%, -50%) rotate(${turn.toFixed(1)}deg) scale(1); }
    }`;
}).join('\n');

/** A trash bin shakes, the mascot looks out of it and account cards burst out. */
@customElement('ui-vantory-animation-trash-bin')
export class UiVantoryAnimationTrashBin extends LitElement {
  static override styles = [
    borderBox,
    accountCardStyles,
    css`
      :host {
        position: relative;
        display: block;
        width: 100%;
        height: 100%;
        min-height: 12rem;
        overflow: hidden;
      }
      .burst {
        position: absolute;
        opacity: 0;
      }
      .bin {
        position: absolute;
        left: 50%;
        bottom: 6%;
        width: min(30%, 8rem);
        aspect-ratio: 4 / 5;
        transform: translateX(-50%);
        animation: shake 8s ease-in-out infinite;
      }
      .body {
        position: absolute;
        inset: 18% 6% 0;
        border-radius: 0 0 12% 12%;
        background: var(--ui-color-secondary);
        background-image: repeating-linear-gradient(
          90deg,
          transparent 0 18%,
          hsla(0, 0%, 100%, 0.18) 18% 24%
        );
        z-index: 2;
      }
      .lid {
        position: absolute;
        left: 0;
        right: 0;
        top: 8%;
        height: 10%;
        border-radius: 0.3rem;
        background: var(--ui-color-secondary-active);
        transform-origin: 0% 100%;
        animation: lid 8s ease-in-out infinite;
        z-index: 3;
      }
      ui-vantory {
        position: absolute;
        left: 15%;
        width: 70%;
        top: 10%;
        z-index: 1;
        animation: emerge 8s ease-in-out infinite;
      }
      @keyframes shake {
        0%,
        10%,
        30%,
        100% {
          transform: translateX(-50%) rotate(0deg);
        }
        14%,
        22% {
          transform: translateX(-50%) rotate(-4deg);
        }
        18%,
        26% {
          transform: translateX(-50%) rotate(4deg);
        }
      }
      @keyframes lid {
        0%,
        12%,
        95%,
        100% {
          transform: rotate(0deg);
        }
        16%,
        24% {
          transform: rotate(-18deg);
        }
        20% {
          transform: rotate(-6deg);
        }
        35%,
        80% {
          transform: rotate(-70deg);
        }
      }
      @keyframes emerge {
        0%,
        32%,
        92%,
        100% {
          transform: translateY(40%) rotate(0deg);
        }
        42%,
        55% {
          transform: translateY(-45%) rotate(-6deg);
        }
        65%,
        82% {
          transform: translateY(-45%) rotate(6deg);
        }
      }
      ${unsafeCSS(colorCycleKeyframes('card-color'))}
      ${unsafeCSS(cardStyles)}
    `,
  ];

  protected override render() {
    return html`${Array.from({ length: CARDS }, (_, i) => html`<div class="burst card-${i}">${accountCard}</div>`)}
      <div class="bin">
        <ui-vantory></ui-vantory>
        <div class="body"></div>
        <div class="lid"></div>
      </div>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-vantory-animation-trash-bin': UiVantoryAnimationTrashBin;
  }
}
