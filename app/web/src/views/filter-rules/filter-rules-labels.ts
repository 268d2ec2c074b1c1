// The names the filter-rules editor shows for actions, block kinds, fields,
// comparisons and value types, in the order they are offered.
import { msg } from '@lit/localize';
import { dataSourceKindName } from '../../sources/source-texts.js';
import type { ActionType, Comparison, FilterDataSource, FilterField, PredicateKind } from './filter-rules-tree.js';
import type { ValueType } from './operand.js';

export interface SelectOption {
  value: string;
  label: string;
}

export interface SelectOptionGroup {
  label: string;
  options: SelectOption[];
}

export type SelectOptions = Array<SelectOption | SelectOptionGroup>;

export function actionOptions(): SelectOption[] {
  return [
    { value: 'ignore' satisfies ActionType, label: msg('Ignore') },
    { value: 'keep' satisfies ActionType, label: msg('Keep') },
  ];
}

export function blockKindLabel(kind: PredicateKind): string {
  switch (kind) {
    case 'and':
      return msg('and');
    case 'or':
      return msg('or');
    case 'not':
      return msg('not');
    case 'operator':
      return msg('operator');
  }
}

export const PREDICATE_KINDS: readonly PredicateKind[] = ['and', 'or', 'not', 'operator'];

export function blockKindOptions(): SelectOption[] {
  return PREDICATE_KINDS.map((kind) => ({ value: kind, label: blockKindLabel(kind) }));
}

/** A field select's value: the data source and the field joined by U+0000. */
export const FIELD_SEPARATOR = '\u0000';

export function fieldValue(field: FilterField): string {
  return `${field.data_source}${FIELD_SEPARATOR}${field.field}`;
}

export function fieldOf(value: string): FilterField {
  const [data_source, field] = value.split(FIELD_SEPARATOR);
  return { data_source: data_source as FilterDataSource, field };
}

export const FILTER_FIELDS: ReadonlyArray<[FilterDataSource, readonly string[]]> = [
  ['browser_history', ['date', 'url']],
  ['email_inbox', ['mailbox_name', 'received_at', 'from', 'to']],
  ['password_manager', ['username', 'email', 'last_used', 'service_name', 'service_url']],
];

function fieldLabel(field: string): string {
  switch (field) {
    case 'date':
      return msg('Date');
    case 'url':
      return msg('Url');
    case 'mailbox_name':
      return msg('Mailbox Name');
    case 'received_at':
      return msg('Received At');
    case 'from':
      return msg('Sender');
    case 'to':
      return msg('Receiver');
    case 'username':
      return msg('Username');
    case 'email':
      return msg('Email');
    case 'last_used':
      return msg('Last Used');
    case 'service_name':
      return msg('Service Name');
    case 'service_url':
      return msg('Service Url');
    default:
      return field;
  }
}

export function fieldOptions(): SelectOptionGroup[] {
  return FILTER_FIELDS.map(([dataSource, fields]) => ({
    label: dataSourceKindName(dataSource),
    options: fields.map((field) => ({ value: fieldValue({ data_source: dataSource, field }), label: fieldLabel(field) })),
  }));
}

export function comparisonOptions(): SelectOption[] {
  const options: Array<[Comparison, string]> = [
    ['equals', msg('equals')],
    ['greater_than', msg('greater than')],
    ['less_than', msg('less than')],
    ['starts_with', msg('starts with')],
    ['ends_with', msg('ends with')],
    ['contains', msg('contains')],
  ];
  return options.map(([value, label]) => ({ value, label }));
}

/** The value types offered; "int" and "list" are shown when stored but not offered. */
export function valueTypeOptions(): SelectOption[] {
  const options: Array<[ValueType, string]> = [
    ['string', msg('String')],
    ['float', msg('Number')],
    ['date_time', msg('Date')],
  ];
  return options.map(([value, label]) => ({ value, label }));
}
