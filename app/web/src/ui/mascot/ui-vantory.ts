import { LitElement, css, html, svg } from 'lit';
import { customElement } from 'lit/decorators.js';
import { borderBox } from '../styles.js';

// The mascot: a fox holding an account card. Every part moves in CSS only.
const figure = svg`
  <g class="float">
    <g class="ear ear-left"><path d="M52 58 L40 14 L78 40 Z" class="fur" /><path d="M54 50 L47 26 L68 42 Z" class="ear-inner" /></g>
    <g class="ear ear-right"><path d="M148 58 L160 14 L122 40 Z" class="fur" /><path d="M146 50 L153 26 L132 42 Z" class="ear-inner" /></g>
    <ellipse cx="100" cy="150" rx="46" ry="40" class="fur" />
    <ellipse cx="100" cy="158" rx="28" ry="28" class="belly" />
    <path d="M46 70 Q100 18 154 70 Q164 112 128 126 Q100 136 72 126 Q36 112 46 70 Z" class="fur" />
    <path d="M70 104 Q100 150 130 104 Q122 126 100 128 Q78 126 70 104 Z" class="belly" />
    <g class="eye eye-left"><ellipse cx="78" cy="84" rx="9" ry="10" class="eye-white" /><circle cx="79" cy="86" r="5" class="pupil" /></g>
    <g class="eye eye-right"><ellipse cx="122" cy="84" rx="9" ry="10" class="eye-white" /><circle cx="123" cy="86" r="5" class="pupil" /></g>
    <path d="M100 122 Q96 134 100 138 Q104 134 100 122 Z" class="tongue" />
    <ellipse cx="100" cy="110" rx="8" ry="6" class="nose" />
    <g class="held-card">
      <rect x="68" y="140" width="64" height="42" rx="6" class="card" />
      <circle cx="84" cy="158" r="8" class="card-mark" />
      <rect x="98" y="152" width="26" height="5" rx="2" class="card-mark" />
      <rect x="98" y="162" width="18" height="5" rx="2" class="card-mark" />
      <ellipse cx="66" cy="162" rx="10" ry="8" class="paw" />
      <ellipse cx="134" cy="162" rx="10" ry="8" class="paw" />
    </g>
  </g>
`;

export const vantoryStyles = css`
  .fur {
    fill: hsl(24, 85%, 55%);
  }
  .belly,
  .ear-inner {
    fill: hsl(30, 60%, 94%);
  }
  .eye-white {
    fill: var(--ui-color-white);
  }
  .pupil,
  .nose {
    fill: hsl(220, 20%, 15%);
  }
  .tongue {
    fill: hsl(350, 70%, 62%);
  }
  .card {
    fill: var(--ui-color-primary);
  }
  .card-mark {
    fill: var(--ui-color-white);
  }
  .paw {
    fill: hsl(24, 80%, 48%);
  }
  svg {
    width: 100%;
    height: 100%;
    overflow: visible;
  }
  g,
  path,
  ellipse,
  circle,
  rect {
    transform-box: fill-box;
    transform-origin: center;
  }
  .float {
    animation: float 6s ease-in-out infinite;
  }
  .eye {
    animation: blink 4s infinite;
  }
  .pupil {
    animation: look 8s ease-in-out infinite;
  }
  .ear-left {
    transform-origin: bottom right;
    animation: ear 3s ease-in-out infinite;
  }
  .ear-right {
    transform-origin: bottom left;
    animation: ear 3s ease-in-out infinite reverse;
  }
  .tongue {
    transform-origin: top;
    animation: tongue 2.5s ease-in-out infinite;
  }
  .nose {
    animation: sniff 1.8s ease-in-out infinite;
  }
  .held-card {
    animation: card 6s ease-in-out infinite;
  }
  :host(:hover) svg {
    animation: excited 0.5s ease-in-out;
  }
  @keyframes float {
    0%,
    50%,
    100% {
      transform: translateY(0) rotate(0deg);
    }
    25% {
      transform: translateY(-20px) rotate(-2deg);
    }
    75% {
      transform: translateY(-15px) rotate(2deg);
    }
  }
  @keyframes blink {
    0%,
    46%,
    50%,
    100% {
      transform: scaleY(1);
    }
    48% {
      transform: scaleY(0.1);
    }
  }
  @keyframes look {
    0%,
    20%,
    100% {
      transform: translate(0, 0);
    }
    30%,
    45% {
      transform: translate(-3px, 0);
    }
    55%,
    70% {
      transform: translate(3px, 1px);
    }
    80% {
      transform: translate(0, 2px);
    }
  }
  @keyframes ear {
    0%,
    100% {
      transform: rotate(0deg);
    }
    50% {
      transform: rotate(-6deg);
    }
  }
  @keyframes tongue {
    0%,
    100% {
      transform: scaleY(1);
    }
    50% {
      transform: scaleY(1.25);
    }
  }
  @keyframes sniff {
    0%,
    60%,
    100% {
      transform: scale(1);
    }
    70%,
    80% {
      transform: scale(1.12);
    }
  }
  @keyframes card {
    0%,
    100% {
      transform: rotate(0deg);
    }
    50% {
      transform: rotate(-3deg) translateY(-2px);
    }
  }
  @keyframes excited {
    0%,
    100% {
      transform: scale(1) rotate(0deg);
    }
    25% {
      transform: scale(1.05) rotate(-2deg);
    }
    75% {
      transform: scale(1.05) rotate(2deg);
    }
  }
`;

/** The mascot figure, floating and blinking. */
@customElement('ui-vantory')
export class UiVantory extends LitElement {
  static override styles = [
    borderBox,
    vantoryStyles,
    css`
      :host {
        display: inline-block;
        aspect-ratio: 1;
        width: 10rem;
      }
    `,
  ];

  protected override render() {
    return html`<svg viewBox="0 0 200 200" role="img" aria-hidden="true">${figure}</svg>`;
  }
}

declare global {
  interface HTMLElementTagNameMap {
    'ui-vantory': UiVantory;
  }
}
