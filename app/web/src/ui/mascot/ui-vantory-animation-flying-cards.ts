import { LitElement, css, html, unsafeCSS } from 'lit';
import { customElement } from 'lit/decorators.js';
import { MEDIA_LARGE, MEDIA_MEDIUM } from '../../framework/breakpoints.js';
import { accountCard, accountCardStyles, colorCycleKeyframes } from './account-card.js';
import { pseudoRandom } from './pseudo-random.js';
import { borderBox } from '../styles.js';
import './ui-vantory.js';

const CARDS = 25;
const POINT_SEEDS: Array<[number, number]> = [
  [12.9898, 78.233],
  [43.758, 94.673],
  [67.123, 21.456],
];
const ROTATION_SEEDS = [31.234, 52.891, 73.456];
const SCALE_SEEDS = [84.567, 95.678, 16.789];
const STOPS: Array<[number, number]> = [
  [33, 66],
  [40, 80],
  [35, 70],
];

// One path per card through three points, computed once when the module loads.
const cardStyles = Array.from({ length: CARDS }, (_, i) => {
  const frames = POINT_SEEDS.map(([leftSeed, topSeed], k) => {
    const left = 5 + pseudoRandom(i, leftSeed) * 90;
    const top = 10 + pseudoRandom(i, topSeed) * 80;
    const rotation = -20 + pseudoRandom(i, ROTATION_SEEDS[k]) * 40;
    const scale = 0.84 + pseudoRandom(i, SCALE_SEEDS[k]) * 0.11;
    return `left: ${left.toFixed(2)}%; top: ${top.toFixed(2)}%; transform: rotate(${rotation.toFixed(2)}deg) scale(${scale.toFixed(3)});`;
  });
  const [second, third] = STOPS[i % 3];
  const duration = 12 + pseudoRandom(i, 38.912) * 7;
  const colourOffset = (15 + 11 * i) % 60;
  return `
    .card-${i} { animation: path-${i} ${duration.toFixed(2)}s ease-in-out infinite; }
    .card-${i} .card { animation: card-color 60s steps(1) infinite; animation-delay: -${colourOffset}s; }
    @keyframes path-${i} {
      0%, 100% { ${frames[0]} }
      ${second}% { ${frames[1]} }
      ${third}% { ${frames[2]} }
    }`;
}).join('\n');

/** Account cards drift across the box while the mascot examines one. */
@customElement('ui-vantory-animation-flying-cards')
export class UiVantoryAnimationFlyingCards extends LitElement {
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
      .flying {
        position: absolute;
        opacity: 0.75;
      }
      .flying.medium,
      .flying.large {
        display: none;
      }
      @media ${unsafeCSS(MEDIA_MEDIUM)} {
        .flying.medium {
          display: block;
        }
      }
      @media ${unsafeCSS(MEDIA_LARGE)} {
        .flying.large {
          display: block;
        }
      }
      ui-vantory {
        position: absolute;
        left: 50%;
        top: 50%;
        width: min(35%, 11rem);
        transform: translate(-50%, -50%);
        animation: examine 8s ease-in-out infinite;
      }
      @keyframes examine {
        0%,
        100% {
          transform: translate(-50%, -50%) rotate(0deg);
        }
        30% {
          transform: translate(-50%, -52%) rotate(-4deg);
        }
        60% {
          transform: translate(-50%, -50%) rotate(3deg) scale(1.04);
        }
      }
      ${unsafeCSS(colorCycleKeyframes('card-color'))}
      ${unsafeCSS(cardStyles)}
    `,
  ];

  protected override render() {
    return html`${Array.from(
        { length: CARDS },
        (_, i) => html`<div class="flying card-${i} ${['', 'medium', 'large'][i % 3]}">${accountCard}</div>`,
      )}
      <ui-vantory></ui-vantory>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-vantory-animation-flying-cards': UiVantoryAnimationFlyingCards;
  }
}
