// The outline glyphs the pages use, by the kit's icon names. Only these are
// bundled.
import calendarOff from '@tabler/icons/outline/calendar-off.svg';
import check from '@tabler/icons/outline/check.svg';
import clock from '@tabler/icons/outline/clock.svg';
import error from '@tabler/icons/outline/alert-circle.svg';
import externalLink from '@tabler/icons/outline/external-link.svg';
import fileLock from '@tabler/icons/outline/file-lock.svg';
import folder from '@tabler/icons/outline/folder.svg';
import folderOpen from '@tabler/icons/outline/folder-open.svg';
import globe from '@tabler/icons/outline/world.svg';
import hammer from '@tabler/icons/outline/hammer.svg';
import email from '@tabler/icons/outline/mail.svg';
import questionCircle from '@tabler/icons/outline/help-circle.svg';
import search from '@tabler/icons/outline/search.svg';
import sparkles from '@tabler/icons/outline/sparkles.svg';
import trash from '@tabler/icons/outline/trash.svg';

export const ICONS = {
  email,
  fileLock,
  globe,
  check,
  clock,
  search,
  error,
  questionCircle,
  trash,
  folder,
  folderOpen,
  externalLink,
  hammer,
  sparkles,
  calendarOff,
} as const;

export type IconName = keyof typeof ICONS;
