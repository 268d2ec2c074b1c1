import { css, html } from 'lit';

/** A small account card (an avatar and two lines), drawn in CSS; its colour comes from --card-color. */
export const accountCard = html`<div class="card"><span class="avatar"></span><span class="lines"></span></div>`;

export const accountCardStyles = css`
  .card {
    position: relative;
    width: 3.2rem;
    height: 2.1rem;
    border-radius: 0.3rem;
    background: var(--card-color, var(--ui-color-primary));
    box-shadow: var(--ui-elevation-1);
  }
  .avatar {
    position: absolute;
    left: 0.35rem;
    top: 0.45rem;
    width: 0.8rem;
    height: 0.8rem;
    border-radius: 50%;
    background: var(--ui-color-white);
    opacity: 0.9;
  }
  .lines {
    position: absolute;
    left: 1.4rem;
    right: 0.35rem;
    top: 0.55rem;
    height: 0.22rem;
    border-radius: 0.1rem;
    background: var(--ui-color-white);
    opacity: 0.8;
    box-shadow: 0 0.4rem 0 var(--ui-color-white);
  }
`;

/** The card colours the animations cycle through. */
export const CARD_COLORS = [
  'hsl(201, 99%, 34%)',
  'hsl(141, 53%, 36%)',
  'hsl(37, 87%, 53%)',
  'hsl(0, 54%, 47%)',
  'hsl(271, 55%, 52%)',
  'hsl(180, 60%, 35%)',
  'hsl(330, 65%, 50%)',
  'hsl(221, 19%, 45%)',
];

/** Keyframes that step the card colour through CARD_COLORS. */
export function colorCycleKeyframes(name: string): string {
  const step = 100 / CARD_COLORS.length;
  return `@keyframes ${name} {${CARD_COLORS.map(
    (color, index) => `${(index * step).toFixed(3)}% { --card-color: ${color}; background: ${color}; }`,
  ).join(' ')} 100% { background: ${CARD_COLORS[0]}; }}`;
}
