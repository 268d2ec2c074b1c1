// Screen-width breakpoints (minimum widths) shared by all elements.
export const BREAKPOINT_MEDIUM_PX = 768;
export const BREAKPOINT_LARGE_PX = 992;

export const MEDIA_MEDIUM = `(min-width: ${BREAKPOINT_MEDIUM_PX}px)`;
export const MEDIA_LARGE = `(min-width: ${BREAKPOINT_LARGE_PX}px)`;
