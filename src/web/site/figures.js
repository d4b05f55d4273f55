// What the fountain is doing: window.laavasuihku for scripts and tests
// (read-only, counts without reading pixels), and beside the controls the
// figures they change.
export const state = {
  frames: 0, particles: 0, bouncing: false, fan: 0, pull: 0, level: '', stopped: false, error: '',
  marks: '',  // the way the pass marks the squares: 'straight', 'by band' or 'tried both ways first'
  drawing: '', contexts: { lost: 0, built: 0 },  // the canvas's: 'webgl2' or '2d'; WebGL contexts lost and built
};

Object.defineProperty(window, 'laavasuihku', {
  value: Object.freeze(Object.create(Object.prototype,
    Object.fromEntries(Object.keys(state).map((key) => [key, { get: () => state[key], enumerable: true }])))),
});

const shown = {};
const bounce = document.querySelector('button[data-key="b"]');
// Writes a figure only when it changes: the frames come at the screen's rate.
function show(id, text) {
  if (shown[id] !== text)
    document.getElementById(id).textContent = shown[id] = text;
}

// Called for every frame, but the figures change seldom: looking them all
// over took a tenth of a millisecond a frame (Chromium's profiler).
let figuresShown = '';
export function showFigures() {
  const figures = `${state.fan} ${state.pull} ${state.particles} ${state.bouncing}`;
  if (figures === figuresShown)
    return;
  figuresShown = figures;
  show('fan', `${state.fan}°`);
  show('pull', `1/${state.pull}`);
  show('particles', state.particles.toLocaleString('en'));
  show('bouncing', state.bouncing ? 'on' : 'off');
  if (bounce.getAttribute('aria-pressed') !== String(state.bouncing))
    bounce.setAttribute('aria-pressed', String(state.bouncing));
}
