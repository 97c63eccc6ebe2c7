'use strict';
// The System library every user can read: a few brands and fixtures with their profiles, so a
// new account has something to patch. Channel documents have the app's profile form.

const seg = (name, start, end) => ({ name, start, end });

const SEED = {
  brands: [
    { name: 'Generic', esta: null },
    { name: 'Lumaro', esta: 0x7ff0 },
    { name: 'Vantor Lighting', esta: 0x7ff1 },
  ],
  channelNames: ['Dimmer', 'Red', 'Green', 'Blue', 'White', 'Amber', 'UV', 'Strobe', 'Pan', 'Pan Fine',
    'Tilt', 'Tilt Fine', 'Color', 'Gobo', 'Speed', 'Function'],
  fixtures: [
    { name: 'Dimmer', brand: 'Generic', profiles: [{ name: '1ch', colorMode: 'w', channels: ['Dimmer'] }] },
    { name: 'RGB Par', brand: 'Generic', profiles: [
      { name: '3ch', colorMode: 'rgb', channels: ['Red', 'Green', 'Blue'] },
      { name: '4ch', colorMode: 'rgb', channels: ['Dimmer', 'Red', 'Green', 'Blue'] },
    ] },
    { name: 'RGBW Par', brand: 'Lumaro', profiles: [
      { name: '4ch', colorMode: 'rgbw', channels: ['Red', 'Green', 'Blue', 'White'] },
      { name: '6ch', colorMode: 'rgbw', channels: ['Dimmer', 'Red', 'Green', 'Blue', 'White',
        { name: 'Strobe', segments: [seg('Off', 0, 9), seg('Slow to fast', 10, 255)] }] },
    ] },
    { name: 'RGBWA+UV Par', brand: 'Lumaro', profiles: [
      { name: '6ch', colorMode: 'rgbawu', channels: ['Red', 'Green', 'Blue', 'White', 'Amber', 'UV'] },
      { name: '8ch', colorMode: 'rgbawu', channels: ['Dimmer', 'Red', 'Green', 'Blue', 'White', 'Amber', 'UV',
        { name: 'Strobe', segments: [seg('Off', 0, 9), seg('Slow to fast', 10, 255)] }] },
    ] },
    { name: 'Spot Moving Head', brand: 'Vantor Lighting', profiles: [
      { name: '16-bit 11ch', colorMode: null, channels: ['Pan', 'Pan Fine', 'Tilt', 'Tilt Fine', 'Speed', 'Dimmer',
        { name: 'Strobe', segments: [seg('Closed', 0, 7), seg('Open', 8, 15), seg('Slow to fast', 16, 255)] },
        { name: 'Color', segments: [seg('White', 0, 15), seg('Red', 16, 31), seg('Green', 32, 47), seg('Blue', 48, 63),
          seg('Rotate', 64, 255)] },
        { name: 'Gobo', segments: [seg('Open', 0, 15), seg('Gobo 1', 16, 31), seg('Gobo 2', 32, 47), seg('Shake', 48, 255)] },
        'Function', { name: 'Reset', segments: [seg('None', 0, 199), seg('Reset', 200, 255)] }] },
    ] },
  ],
  // Generic starting points for a custom profile: the template profiles of the System's
  // "Generic" fixture (a user downloads only profiles that a fixture owns).
  templates: { fixture: 'Generic', brand: 'Generic', profiles: [
    { name: 'Dimmer', colorMode: 'w', channels: ['Dimmer'] },
    { name: 'RGB', colorMode: 'rgb', channels: ['Red', 'Green', 'Blue'] },
    { name: 'RGBW', colorMode: 'rgbw', channels: ['Red', 'Green', 'Blue', 'White'] },
    { name: 'Dimmer + RGB', colorMode: 'rgb', channels: ['Dimmer', 'Red', 'Green', 'Blue'] },
  ] },
  products: [
    { name: 'Lumaro RGBW Par', sku: 'LUM-PAR-RGBW', type: 'fixture', fixture: 'RGBW Par', description: 'Four-colour LED par.',
      website: 'lumaro-rgbw-par', downloads: ['https://kelvora.app/manuals/lumaro-rgbw-par.pdf'] },
    { name: 'Vantor Spot', sku: 'VAN-SPOT', type: 'fixture', fixture: 'Spot Moving Head', description: 'Spot moving head.',
      website: 'vantor-spot', downloads: [] },
  ],
  // Effects are left out: their channel documents belong to the effect editor's own form.
  effects: [],
};

module.exports = { SEED };
