import { LitElement, css, html, unsafeCSS } from 'lit';
import { customElement } from 'lit/decorators.js';
import { CARD_COLORS, accountCard, accountCardStyles } from './account-card.js';
import { pseudoRandom } from './pseudo-random.js';
import { borderBox } from '../styles.js';
import './ui-vantory.js';

const PIECES = 50;
const SHAPES = [
  'width: 12px; height: 6px; border-radius: 1px;',
  'width: 8px; height: 8px; border-radius: 1px;',
  'width: 7px; height: 7px; border-radius: 50%;',
  'width: 10px; height: 4px; border-radius: 1px;',
];

// One flight per confetti piece, computed once when the module loads.
const pieceStyles = Array.from({ length: PIECES }, (_, i) => {
  const angle = ((i / PIECES) * 360 + pseudoRandom(i, 45.67) * 40) * (Math.PI / 180);
  const distance = 80 + pseudoRandom(i, 78.9) * 100;
  const x = Math.cos(angle) * distance;
  const y = Math.sin(angle) * distance;
  const rx = pseudoRandom(i, 123.45) * 1080 - 540;
  const ry = pseudoRandom(i, 234.56) * 1080 - 540;
  const rz = pseudoRandom(i, 345.67) * 720 - 360;
  const scale = 0.6 + pseudoRandom(i, 567.89) * 0.8;
  const shape = SHAPES[Math.floor(pseudoRandom(i, 456.78) * 4)];
  return `
    .piece-${i} { ${shape} background: ${CARD_COLORS[i % 8]}; animation-name: piece-${i}; }
    @keyframes piece-${i} {
      0%, 54% { opacity: 0; transform: translate(-50%, -50%) scale(0); }
      56% { opacity: 1; transform: translate(-50%, -50%) scale(${scale.toFixed(3)}); }
      90% { opacity: 1; transform: translate(calc(-50% + ${x.toFixed(1)}px), calc(-50% + ${y.toFixed(1)}px))
        rotateX(${rx.toFixed(1)}deg) rotateY(${ry.toFixed(1)}deg) rotateZ(${rz.toFixed(1)}deg) scale(${scale.toFixed(3)}); }
      100% { opacity: 0; transform: translate(calc(-50% + ${x.toFixed(1)}px), calc(-50% + ${(y + 30).toFixed(1)}px))
        rotateX(${rx.toFixed(1)}deg) rotateY(${ry.toFixed(1)}deg) rotateZ(${rz.toFixed(1)}deg) scale(${scale.toFixed(3)}); }
    }`;
}).join('\n');

const balloonColors = CARD_COLORS.slice(0, 4)
  .map((color, index) => `${index * 25}% { background: ${color}; }`)
  .join(' ');

/** An account card inside a balloon inflates and pops into confetti while the mascot watches. */
@customElement('ui-vantory-animation-balloon-cards')
export class UiVantoryAnimationBalloonCards extends LitElement {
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
      .stage {
        position: absolute;
        left: 50%;
        top: 38%;
        width: 0;
        height: 0;
      }
      .balloon {
        position: absolute;
        width: 7rem;
        height: 8rem;
        left: -3.5rem;
        top: -4rem;
        border-radius: 50% 50% 48% 48%;
        opacity: 0.85;
        animation:
          inflate 12s ease-in infinite,
          balloon-color 48s steps(1) infinite;
      }
      .balloon .card {
        position: absolute;
        left: 50%;
        top: 50%;
        transform: translate(-50%, -50%);
      }
      .string {
        position: absolute;
        left: -1px;
        top: 4rem;
        width: 2px;
        height: 5rem;
        background: var(--ui-color-muted);
        transform-origin: top;
        animation: wave 2s ease-in-out infinite, string 12s infinite;
      }
      .piece {
        position: absolute;
        left: 0;
        top: 0;
        opacity: 0;
        animation-duration: 12s;
        animation-iteration-count: infinite;
        animation-timing-function: ease-out;
      }
      ui-vantory {
        position: absolute;
        left: 50%;
        bottom: 2%;
        width: min(30%, 9rem);
        transform: translateX(-50%);
      }
      @keyframes inflate {
        0% {
          transform: scale(0.2);
          opacity: 0.85;
        }
        50% {
          transform: scale(1);
        }
        54% {
          transform: scale(1.08);
          opacity: 0.85;
        }
        55%,
        100% {
          transform: scale(1.3);
          opacity: 0;
        }
      }
      @keyframes string {
        0%,
        54% {
          opacity: 1;
        }
        55%,
        100% {
          opacity: 0;
        }
      }
      @keyframes wave {
        0%,
        100% {
          transform: rotate(4deg);
        }
        50% {
          transform: rotate(-4deg);
        }
      }
      @keyframes balloon-color {
        ${unsafeCSS(balloonColors)}
      }
      ${unsafeCSS(pieceStyles)}
    `,
  ];

  protected override render() {
    return html`<div class="stage">
        <div class="string"></div>
        <div class="balloon">${accountCard}</div>
        ${Array.from({ length: PIECES }, (_, i) => html`<div class="piece piece-${i}"></div>`)}
      </div>
      <ui-vantory></ui-vantory>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-vantory-animation-balloon-cards': UiVantoryAnimationBalloonCards;
  }
}
