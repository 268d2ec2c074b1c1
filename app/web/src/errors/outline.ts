/**
 * The outline of a value: one line per property or list element, nested
 * values indented by two more spaces per level. A value that is not an
 * object is its text form.
 */
export function formatMessage(value: unknown, indent = 0): string {
  if (value === null || typeof value !== 'object') return String(value);
  const pad = ' '.repeat(indent);
  if (Array.isArray(value)) {
    return value.map((element) => `${pad}- ${formatMessage(element, indent + 2).trimStart()}`).join('\n');
  }
  return Object.keys(value)
    .map((key) => {
      const inner = (value as Record<string, unknown>)[key];
      return inner !== null && typeof inner === 'object'
        ? `${pad}${key}:\n${formatMessage(inner, indent + 2)}`
        : `${pad}${key}: ${formatMessage(inner, indent + 2)}`;
    })
    .join('\n');
}
