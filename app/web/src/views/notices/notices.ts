// The open-source notices compiled into the page: the licence of every
// package the pages ship and of every data set the program embeds. The list
// is generated when the pages are built.
import notices from '../../../generated/notices.json';

export interface Notice {
  name: string;
  version: string;
  license: string;
  licenseText: string | null;
}

export const NOTICES: readonly Notice[] = notices as Notice[];
