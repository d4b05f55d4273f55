// The frame put on the canvas through WebGL 2: the frame's 0x00RRGGBB words
// uploaded as they are (bytes B, G, R, 0) and their channels swapped in the
// shader, which saves the page a pass over every pixel and the 2D canvas's
// copies. Each texel lands on its own pixel, unfiltered, so the screen shows
// the frame's colours exactly. Where WebGL 2 is missing, or drawn by the
// processor (a machine with no GPU), the module draws on a 2D canvas instead
// (showFrame is left unset): there software WebGL cost more frames than it saved. A lost context (a GPU reset, a
// phone taking it back from a tab in the background) is asked back, and
// rebuilt when it comes; until then the steps go on unseen.
const vertexShader = `#version 300 es
void main() {  // one triangle over the whole canvas
  vec2 corner = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);
  gl_Position = vec4(corner, 0.0, 1.0);
}`;
const fragmentShader = `#version 300 es
precision highp float;
uniform highp sampler2D frame;
uniform int bottom;
out vec4 colour;
void main() {  // the frame's rows run down from the top
  colour = vec4(texelFetch(frame, ivec2(gl_FragCoord.x, bottom - int(gl_FragCoord.y)), 0).bgr, 1.0);
}`;

function compile(gl, type, source) {
  const shader = gl.createShader(type);
  gl.shaderSource(shader, source);
  gl.compileShader(shader);
  return shader;
}

// The program and the texture for frames of w x h; false if WebGL would not make them.
function build(gl, w, h) {
  const program = gl.createProgram();
  gl.attachShader(program, compile(gl, gl.VERTEX_SHADER, vertexShader));
  gl.attachShader(program, compile(gl, gl.FRAGMENT_SHADER, fragmentShader));
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS))
    return false;
  gl.useProgram(program);
  gl.uniform1i(gl.getUniformLocation(program, 'bottom'), h - 1);
  gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
  gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, w, h);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
  gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  gl.bindVertexArray(gl.createVertexArray());
  gl.viewport(0, 0, w, h);
  return true;
}

// Whether WebGL 2 here is drawn by a GPU, asked of a canvas of its own (a
// canvas that has given WebGL can give no 2D context).
function drawnByGpu() {
  const gl = document.createElement('canvas').getContext('webgl2');
  if (!gl)
    return false;
  const info = gl.getExtension('WEBGL_debug_renderer_info');
  const renderer = info ? gl.getParameter(info.UNMASKED_RENDERER_WEBGL) : '';
  gl.getExtension('WEBGL_lose_context')?.loseContext();
  return !/SwiftShader|llvmpipe|softpipe|software/i.test(renderer);
}

// Sets module.showFrame(bytes, w, h) where the canvas is to draw through
// WebGL 2 (`how`: 'webgl2' or '2d' for that, else as the GPU goes), before
// the module's SDL asks the canvas for a 2D context (which it then does not
// get). `counts` keeps how many contexts were lost and how many built.
export function startPresenting(canvas, module, how, counts) {
  if (how === '2d' || (how !== 'webgl2' && !drawnByGpu()))
    return;
  // (The drawing buffer is kept, so that what a script reads of the canvas is the frame shown.)
  const gl = canvas.getContext('webgl2', { alpha: false, antialias: false, depth: false, stencil: false,
                                           premultipliedAlpha: false, preserveDrawingBuffer: true });
  if (!gl)
    return;
  let size = '', ready = false;
  canvas.addEventListener('webglcontextlost', (e) => {
    e.preventDefault();  // asks for it back
    ready = false;
    ++counts.lost;
  });
  canvas.addEventListener('webglcontextrestored', () => { size = ''; });
  module.showFrame = (bytes, w, h) => {
    if (size !== `${w}x${h}` && !gl.isContextLost()) {
      ready = build(gl, w, h);
      size = `${w}x${h}`;
      counts.built += ready;
    }
    if (ready) {
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, w, h, gl.RGBA, gl.UNSIGNED_BYTE, bytes);
      gl.drawArrays(gl.TRIANGLES, 0, 3);
    }
    return true;
  };
}
