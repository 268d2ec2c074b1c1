// Writes a discovery result in the JSON form the main page receives from
// vantory_discover: a number of accounts (5,000 by default) over a few
// hundred services, with every kind of origin, usage status and confidence,
// plus services seen without an account. The same arguments always give the
// same file.
//
//   node bench/gen_discovery_fixture.mjs [--accounts 5000] [--unmatched 500] [--out file]
import { writeFileSync } from 'node:fs';
import { parseArgs } from 'node:util';

const { values } = parseArgs({
  options: {
    accounts: { type: 'string', default: '5000' },
    unmatched: { type: 'string', default: '500' },
    out: { type: 'string' },
  },
});
const accountCount = Number(values.accounts);
const unmatchedCount = Number(values.unmatched);

// A small deterministic generator (mulberry32).
let seed = 0x5eed1234;
function random() {
  seed = (seed + 0x6d2b79f5) | 0;
  let t = Math.imul(seed ^ (seed >>> 15), 1 | seed);
  t = (t + Math.imul(t ^ (t >>> 7), 61 | t)) ^ t;
  return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
}
const pick = (list) => list[Math.floor(random() * list.length)];
const integer = (min, max) => min + Math.floor(random() * (max - min + 1));

const words = ['cloud', 'mail', 'shop', 'photo', 'news', 'travel', 'bank', 'music', 'game', 'code', 'chat', 'note', 'video', 'forum', 'pay'];
const endings = ['hub', 'ly', 'box', 'base', 'stack', 'zone', 'works', 'space', 'point', 'go'];
const people = ['alex', 'sam', 'kim', 'robin', 'jo', 'chris', 'taylor', 'max', 'lee', 'pat'];
const mailDomains = ['example.org', 'example.com', 'mail.example.net'];

const services = Array.from({ length: 400 }, (_, index) => {
  const name = `${pick(words)}${pick(endings)}${index}`;
  const domain = `${name.toLowerCase()}.example`;
  const localized = index % 7 === 0;
  return {
    domain,
    record: {
      name: localized ? { default: name, localized: { de: `${name} (DE)` } } : name,
      color: `rgb(${integer(0, 255)}, ${integer(0, 255)}, ${integer(0, 255)})`,
      website: `https://${domain}/`,
      description: index % 3 === 0 ? null : `The ${name} service, for ${pick(words)} and ${pick(words)}.`,
      account_deletion:
        index % 4 === 0
          ? null
          : `Open [the account settings](https://${domain}/settings/account) and choose **Delete account**.\n\n1. Sign in\n2. Confirm by e-mail`,
    },
  };
});

function meta(service, identity) {
  switch (integer(0, 2)) {
    case 0:
      return {
        type: 'browser_history',
        meta: {
          profile_name: random() < 0.5 ? null : 'Work',
          browser: { type: pick(['chrome', 'chromium', 'edge', 'firefox']) },
          url: `https://${service.domain}/${pick(words)}/${integer(1, 9999)}`,
        },
      };
    case 1:
      return {
        type: 'email_inbox',
        meta: {
          host: 'imap.example.org',
          username: 'me@example.org',
          mailbox: pick(['INBOX', 'Archive', 'Newsletters']),
          subject: random() < 0.8 ? `Welcome to ${service.domain}, ${identity}` : null,
          used_llm: false,
        },
      };
    default:
      return {
        type: 'password_manager',
        meta: {
          export: { type: pick(['apple_passwords', 'keepass_xc']), details: '/home/me/Documents/passwords.csv' },
          service: service.domain,
          identity: random() < 0.9 ? identity : null,
        },
      };
  }
}

const confidence = () => pick([255, 255, 220, 180, 130, 100, 90, 60, 40]);
const metas = (service, identity) => Array.from({ length: integer(1, 4) }, () => meta(service, identity));

const now = Date.UTC(2025, 5, 1);
const accounts = Array.from({ length: accountCount }, () => {
  const service = pick(services);
  const user = `${pick(people)}${integer(1, 999)}`;
  const email = `${user}@${pick(mailDomains)}`;
  const emails = random() < 0.85 ? [{ confidence: confidence(), sources: metas(service, email), value: email }] : [];
  const usernames =
    emails.length === 0 || random() < 0.3 ? [{ confidence: confidence(), sources: metas(service, user), value: user }] : [];
  const identity = [...emails, ...usernames].reduce((best, value) => (value.confidence >= best.confidence ? value : best));
  const lastUsedAt = random() < 0.7 ? now - integer(1, 2500) * 86_400_000 : undefined;
  const lastUsed = lastUsedAt === undefined ? null : { confidence: confidence(), sources: metas(service, identity.value), value: lastUsedAt };
  let usage = null;
  if (lastUsed) {
    const days = Math.floor((now - lastUsedAt) / 86_400_000);
    const unused =
      days > 356
        ? {
            confidence: lastUsed.confidence,
            sources: lastUsed.sources,
            value: { years: Math.floor(days / 365), months: Math.floor((days % 365) / 30), days: (days % 365) % 30 },
          }
        : null;
    const differentDays = integer(1, 6);
    const rarely = differentDays <= 3 ? { confidence: confidence(), sources: lastUsed.sources, value: { different_days: differentDays } } : null;
    usage = {
      rarely_used: rarely,
      unused,
      highest_confidence: Math.max(unused?.confidence ?? 0, rarely?.confidence ?? 0),
    };
  }
  const highest = Math.max(
    ...emails.map((value) => value.confidence),
    ...usernames.map((value) => value.confidence),
    lastUsed?.confidence ?? 0,
    usage?.highest_confidence ?? 0,
  );
  return {
    identifier: identity,
    emails,
    usernames,
    service: { sources: metas(service, identity.value), value: service.record },
    last_used: lastUsed,
    usage_status: usage,
    highest_confidence: highest,
  };
});

const unmatched_slices = Array.from({ length: unmatchedCount }, (_, index) => {
  const name = `unmatched-${index}.example`;
  let hue = 0;
  for (const character of name) hue = (Math.imul(hue, 31) + character.codePointAt(0)) >>> 0;
  return {
    service: {
      name,
      color: `hsl(${hue % 360}, 60%, 50%)`,
      website: `https://${name}`,
      description: null,
      account_deletion: null,
    },
    sources: metas({ domain: name }, null),
  };
});

const text = JSON.stringify({ accounts, unmatched_slices });
if (values.out) {
  writeFileSync(values.out, text);
  console.error(`${values.out}: ${accounts.length} accounts, ${unmatched_slices.length} unmatched services, ${text.length} bytes`);
} else {
  process.stdout.write(text);
}
