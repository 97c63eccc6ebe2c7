'use strict';
// The server-side tables behind the GraphQL API. Every user-owned row carries its owner in
// created_by_id (creator_id for queue playback panels); shared library rows belong to "System".
//
// Column: [name, type, options]; types: int, bigint, text, bool, float, json, ts.
// options: notNull, def (a value, or 'now'), fk: [table, 'cascade'|'set null'], stamp ('created'|'updated').

const SYSTEM = 'System';

const T = (name, def) => ({ name, pk: ['id'], idType: 'int', clientUuid: true, owner: 'created_by_id', read: 'ownOrSystem', write: 'own', rels: [], uniques: [], ...def });
const c = (name, type, opts = {}) => ({ name, type, ...opts });
const created = (name = 'created_on') => c(name, 'ts', { def: 'now', stamp: 'created' });
const updated = (name = 'updated_on') => c(name, 'ts', { def: 'now', stamp: 'updated' });
const owner = (name = 'created_by_id') => c(name, 'text', { owner: true });
const obj = (name, column, table) => ({ kind: 'object', name, column, table });
const arr = (name, table, column) => ({ kind: 'array', name, table, column });
// A single row of another table that points at this one (for example the preset made from an effect).
const rev = (name, table, column) => ({ kind: 'reverse', name, table, column });

const TABLES = [
  T('users', {
    pk: ['id'], idType: 'text', clientUuid: false, owner: 'id', read: 'self', write: 'none', alias: ['current_user_id'],
    columns: [c('id', 'text', { notNull: true }), c('email', 'text'), c('name', 'text'), c('username', 'text'),
      c('user_supplied_email', 'text'), created('created_at')],
  }),
  T('brands', {
    clientUuid: false, read: 'all', write: 'own', upsertReturnsVisible: true,
    columns: [c('name', 'text', { notNull: true }), c('esta_manufacturer_code', 'int'), owner(), created(), updated()],
    uniques: [{ name: 'brands_name_key', columns: ['name'] }],
    rels: [arr('fixtures', 'fixtures', 'brand_id')],
  }),
  T('channel_names', {
    clientUuid: false, read: 'all', write: 'none',
    columns: [c('name', 'text', { notNull: true }), owner()],
    uniques: [{ name: 'channel_names_name_key', columns: ['name'] }],
  }),
  T('news_messages', {
    clientUuid: false, read: 'all', write: 'none',
    columns: [c('message', 'text', { notNull: true, def: '' }), owner(), created('created_at')],
  }),
  T('warranties', {
    clientUuid: false, read: 'all', write: 'none',
    columns: [c('name', 'text', { notNull: true, def: '' }), c('extendable', 'bool', { notNull: true, def: false }),
      c('lifetime', 'bool', { notNull: true, def: false }), c('warranty_days', 'int'), c('warranty_months', 'int'),
      c('warranty_years', 'int'), owner()],
  }),
  // The maker's product catalogue, read by every user.
  T('products', {
    clientUuid: false, read: 'all', write: 'none',
    columns: [c('name', 'text', { notNull: true, def: '' }), c('description', 'text'), c('image_url', 'text'),
      c('downloads', 'json'), c('sku', 'text'), c('website_url', 'text'),
      c('associated_fixture_id', 'int', { fk: ['fixtures', 'set null'] }), c('shopify_id', 'text'), c('product_type', 'text'),
      c('warranty_id', 'int', { fk: ['warranties', 'set null'] }), owner()],
    rels: [obj('warranty', 'warranty_id', 'warranties'), obj('associated_fixture', 'associated_fixture_id', 'fixtures')],
  }),
  T('patches', {
    columns: [c('name', 'text', { notNull: true, def: '' }), owner(), created(), updated()],
    rels: [arr('fixtures', 'fixtures', 'patch_id'), arr('fixture_groups', 'fixture_groups', 'patch_id'),
      arr('shows', 'shows', 'patch_id'), arr('effects_panels', 'effects_panels', 'patch_id'),
      arr('queue_playback_panels', 'queue_playback_panels', 'patch_id')],
  }),
  T('fixtures', {
    read: 'ownSystemOrShared',
    columns: [c('name', 'text', { notNull: true, def: 'Unnamed' }), created(),
      c('active_profile_id', 'int', { fk: ['fixture_profiles', 'set null'] }),
      c('parent_fixture_id', 'int', { fk: ['fixtures', 'set null'] }),
      c('brand_id', 'int', { fk: ['brands', 'set null'] }), owner(),
      c('starting_dmx_address', 'int'), c('patch_id', 'int', { fk: ['patches', 'cascade'] }), c('universe', 'int'),
      c('unique_dmx_id', 'text'), c('is_from_patch', 'bool', { notNull: true, def: false }), c('device_mac', 'text'),
      c('device_port_index', 'int'), c('shared', 'bool', { notNull: true, def: false }),
      c('deprecated', 'bool', { notNull: true, def: false }), updated(), c('verified', 'bool', { notNull: true, def: false }),
      c('rdm_device_model', 'int')],
    rels: [obj('active_profile', 'active_profile_id', 'fixture_profiles'), obj('brand', 'brand_id', 'brands'),
      obj('parent_fixture', 'parent_fixture_id', 'fixtures'), obj('patch', 'patch_id', 'patches'),
      arr('profiles', 'fixture_profiles', 'fixture_id'), arr('child_fixtures', 'fixtures', 'parent_fixture_id'),
      arr('fixture_groups', 'fixture_group_fixtures', 'fixture_id')],
  }),
  T('fixture_profiles', {
    read: 'ownSystemOrShared',
    columns: [c('channels', 'json'), c('color_mode', 'text'), c('is_template', 'bool', { notNull: true, def: false }),
      c('fixture_id', 'int', { fk: ['fixtures', 'cascade'] }), owner(), created(), c('name', 'text'),
      c('shared', 'bool', { notNull: true, def: false }), updated(), c('verified', 'bool', { notNull: true, def: false })],
    rels: [obj('fixture', 'fixture_id', 'fixtures')],
  }),
  T('fixture_groups', {
    columns: [c('name', 'text', { notNull: true, def: '' }), c('patch_id', 'int', { fk: ['patches', 'cascade'] }),
      owner(), created(), updated()],
    rels: [obj('patch', 'patch_id', 'patches'), arr('fixtures', 'fixture_group_fixtures', 'fixture_group_id')],
  }),
  T('fixture_group_fixtures', {
    pk: ['fixture_group_id', 'fixture_id'], clientUuid: false, pkeyName: 'fixture_group_fixtures_pkey',
    columns: [c('fixture_group_id', 'int', { notNull: true, fk: ['fixture_groups', 'cascade'] }),
      c('fixture_id', 'int', { notNull: true, fk: ['fixtures', 'cascade'] }), owner(), created()],
    rels: [obj('fixture_group', 'fixture_group_id', 'fixture_groups'), obj('fixture', 'fixture_id', 'fixtures')],
  }),
  T('effects', {
    columns: [c('name', 'text', { notNull: true, def: '' }), c('effect_type', 'text', { notNull: true, def: 'generic' }),
      c('channel_updates', 'json'), c('duration', 'int', { notNull: true, def: 1000 }),
      c('sequence_parent_id', 'int', { fk: ['effects', 'cascade'] }), c('sequence_index', 'int'),
      c('fade_from_id', 'int', { fk: ['effects', 'set null'] }), c('fade_to_id', 'int', { fk: ['effects', 'set null'] }),
      owner(), created()],
    rels: [obj('fade_from', 'fade_from_id', 'effects'), obj('fade_to', 'fade_to_id', 'effects'),
      obj('sequence_parent', 'sequence_parent_id', 'effects'), arr('sequence_list', 'effects', 'sequence_parent_id'),
      rev('parent_preset', 'effect_presets', 'effect_id'), rev('parent_frame', 'timeline_frames', 'effect_id'),
      rev('parent_panel_item', 'effects_panel_items', 'effect_id')],
  }),
  T('effect_presets', {
    columns: [c('effect_id', 'int', { notNull: true, fk: ['effects', 'cascade'] }),
      c('name', 'text', { notNull: true, def: 'Unnamed Preset' }), c('category', 'text'),
      c('duration', 'int', { notNull: true, def: 1000 }), c('shared', 'bool', { notNull: true, def: false }),
      c('fennick_copy', 'bool', { notNull: true, def: false }), owner(), created(), updated()],
    rels: [obj('effect', 'effect_id', 'effects')],
  }),
  T('panel_item_presets', {
    idType: 'bigint',
    columns: [c('name', 'text', { notNull: true, def: 'Unnamed Preset' }), c('item_type', 'text', { notNull: true, def: 'Button' }),
      c('panel_ui', 'json'), c('channel_updates', 'json'), c('category', 'text'), owner(), created('created_at'), updated('updated_at')],
  }),
  T('shows', {
    columns: [c('name', 'text', { notNull: true, def: '' }), c('bpm_mode', 'bool', { notNull: true, def: false }),
      c('broadcast_mode', 'bool', { notNull: true, def: false }), c('auto_loop', 'bool', { notNull: true, def: false }),
      c('default_universe', 'int', { notNull: true, def: 0 }), c('default_frame_time', 'int', { notNull: true, def: 1000 }),
      c('patch_id', 'int', { notNull: true, fk: ['patches', 'cascade'] }), c('total_time', 'int', { notNull: true, def: 0 }),
      c('playback_rate', 'float', { notNull: true, def: 1.0 }), owner(), created(), updated()],
    rels: [obj('patch', 'patch_id', 'patches'), arr('timeline_rows', 'timeline_rows', 'show_id')],
  }),
  T('timeline_rows', {
    columns: [c('show_id', 'int', { notNull: true, fk: ['shows', 'cascade'] }),
      c('fixture_group_id', 'int', { fk: ['fixture_groups', 'cascade'] }), c('fixture_id', 'int', { fk: ['fixtures', 'cascade'] }),
      c('layout_index', 'int', { notNull: true, def: 0 }), c('name', 'text', { notNull: true, def: '' }), owner(), created(), updated()],
    rels: [obj('show', 'show_id', 'shows'), obj('fixture', 'fixture_id', 'fixtures'),
      obj('fixture_group', 'fixture_group_id', 'fixture_groups'), arr('frames', 'timeline_frames', 'timeline_row_id')],
  }),
  T('timeline_frames', {
    columns: [c('effect_id', 'int', { notNull: true, fk: ['effects', 'cascade'] }),
      c('timeline_row_id', 'int', { notNull: true, fk: ['timeline_rows', 'cascade'] }), c('name', 'text', { notNull: true, def: '' }),
      c('frame_index', 'int', { notNull: true, def: 0 }), c('duration', 'int', { notNull: true, def: 1000 }),
      c('is_placeholder', 'bool', { notNull: true, def: false }), c('source_preset_id', 'int', { fk: ['effect_presets', 'set null'] }),
      owner(), created(), updated()],
    rels: [obj('effect', 'effect_id', 'effects'), obj('belongs_to', 'timeline_row_id', 'timeline_rows'),
      obj('timeline_row', 'timeline_row_id', 'timeline_rows'), obj('source_preset', 'source_preset_id', 'effect_presets')],
  }),
  T('effects_panels', {
    columns: [c('name', 'text', { notNull: true, def: 'Unnamed Effects Panel' }),
      c('patch_id', 'int', { notNull: true, fk: ['patches', 'cascade'] }), c('tempo', 'int', { notNull: true, def: 60 }),
      c('type', 'text', { notNull: true, def: 'show-queue' }), c('repeat', 'int', { notNull: true, def: 1 }), owner(), created(), updated()],
    rels: [obj('patch', 'patch_id', 'patches'), arr('shows', 'effects_panel_shows', 'effects_panel_id'),
      arr('effects_panel_items', 'effects_panel_items', 'effects_panel_id'), arr('items', 'effects_panel_items', 'effects_panel_id'),
      arr('panel_items', 'effects_panel_items', 'effects_panel_id')],
  }),
  T('effects_panel_shows', {
    columns: [c('effects_panel_id', 'int', { notNull: true, fk: ['effects_panels', 'cascade'] }),
      c('show_id', 'int', { notNull: true, fk: ['shows', 'cascade'] }), c('layout_index', 'int', { notNull: true, def: 0 }),
      owner(), created()],
    rels: [obj('effects_panel', 'effects_panel_id', 'effects_panels'), obj('show', 'show_id', 'shows')],
  }),
  T('effects_panel_items', {
    columns: [c('effects_panel_id', 'int', { notNull: true, fk: ['effects_panels', 'cascade'] }),
      c('effect_id', 'int', { notNull: true, fk: ['effects', 'cascade'] }), c('name', 'text', { notNull: true, def: 'Unnamed Item' }),
      c('layout_index', 'int', { notNull: true, def: 0 }), c('slider', 'bool', { notNull: true, def: false }),
      c('latch', 'bool', { notNull: true, def: false }), c('panel_ui', 'json'),
      c('target_fixture_id', 'int', { fk: ['fixtures', 'cascade'] }), c('target_fixture_group_id', 'int', { fk: ['fixture_groups', 'cascade'] }),
      c('inhibitor', 'bool'), owner(), created(), updated()],
    rels: [obj('effects_panel', 'effects_panel_id', 'effects_panels'), obj('effect', 'effect_id', 'effects'),
      obj('target_fixture', 'target_fixture_id', 'fixtures'), obj('target_fixture_group', 'target_fixture_group_id', 'fixture_groups'),
      obj('fixture', 'target_fixture_id', 'fixtures'), obj('fixture_group', 'target_fixture_group_id', 'fixture_groups')],
  }),
  T('queue_playback_panels', {
    owner: 'creator_id',
    columns: [c('name', 'text', { notNull: true, def: 'Unnamed Panel' }), c('patch_id', 'int', { notNull: true, fk: ['patches', 'cascade'] }),
      c('panel_ui', 'json'), owner('creator_id'), created('created_at'), updated('updated_at')],
    rels: [obj('patch', 'patch_id', 'patches'), arr('queue_playback_panel_items', 'queue_playback_panel_items', 'queue_playback_panel_id'),
      arr('items', 'queue_playback_panel_items', 'queue_playback_panel_id'),
      arr('panel_items', 'queue_playback_panel_items', 'queue_playback_panel_id')],
  }),
  T('queue_playback_panel_items', {
    columns: [c('queue_playback_panel_id', 'int', { notNull: true, fk: ['queue_playback_panels', 'cascade'] }),
      c('name', 'text', { notNull: true, def: 'Unnamed Item' }), c('type', 'text', { notNull: true, def: 'fader' }),
      c('effects', 'json'), c('icon_data', 'json'), c('solo_mode', 'bool', { notNull: true, def: false }),
      c('solo_by_category', 'bool', { notNull: true, def: false }), c('fade_in_time', 'int', { notNull: true, def: 0 }),
      c('fade_out_time', 'int', { notNull: true, def: 0 }), c('category', 'text', { notNull: true, def: 'Main' }),
      c('fixture_group_id', 'int', { fk: ['fixture_groups', 'set null'] }), c('target_all_fixtures', 'bool', { notNull: true, def: false }),
      c('order_index', 'int', { notNull: true, def: 0 }), c('show_id', 'int', { fk: ['shows', 'set null'] }), c('inhibitor', 'bool'),
      owner(), created('created_at'), updated('updated_at')],
    rels: [obj('queue_playback_panel', 'queue_playback_panel_id', 'queue_playback_panels'),
      obj('fixture_group', 'fixture_group_id', 'fixture_groups'), obj('show', 'show_id', 'shows')],
  }),
  T('playback_files', {
    columns: [c('name', 'text', { notNull: true, def: 'Untitled Playback File' }), c('frame_count', 'int', { notNull: true, def: 0 }),
      c('filename', 'text', { notNull: true, def: '' }), c('recording_length', 'int', { notNull: true, def: 0 }),
      c('notes', 'text'), c('firebase_id', 'text'), owner(), created(), updated()],
  }),
];

// Fill in the derived parts: the id and client_uuid columns, constraint names, lookups.
for (const t of TABLES) {
  const cols = [];
  if (t.pk.length === 1 && t.pk[0] === 'id' && !t.columns.some((x) => x.name === 'id')) {
    cols.push(c('id', t.idType, { notNull: true, auto: true }));
  }
  cols.push(...t.columns);
  if (t.clientUuid) cols.push(c('client_uuid', 'text'));
  t.columns = cols;
  t.col = Object.fromEntries(cols.map((x) => [x.name, x]));
  t.pkeyName = t.pkeyName || `${t.name}_pkey`;
  t.constraints = [{ name: t.pkeyName, columns: t.pk, primary: true }, ...t.uniques];
  if (t.clientUuid) t.constraints.push({ name: `${t.name}_client_uuid_key`, columns: ['client_uuid'] });
  t.rel = Object.fromEntries(t.rels.map((r) => [r.name, r]));
}
const BY_NAME = Object.fromEntries(TABLES.map((t) => [t.name, t]));

module.exports = { TABLES, BY_NAME, SYSTEM };
