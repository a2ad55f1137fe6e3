#!/usr/bin/python3
"""Golden values for the speech recogniser tests, written from the project's notes on the
Whisper network (no other implementation is used). Developers run it after changing the
test model or the golden cases; CI only reads the files it writes into golden/.

    Tests/SpeechRecognizer/whisper_reference.py [path/to/jfk.flac]

The test models hold deterministic pseudo-random weights: SyntheticModel.cpp (in the
recogniser's testing library) writes the same names, shapes, hash and scales into a ggml
file. Everything here runs in float64 on the
weights as the file stores them (binary16 or Q8_0 rounded), so the C++ float32 engine
must agree within float tolerance.
"""
import math
import os
import subprocess
import sys

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden")

WIDTH, HEADS, ENC_LAYERS, DEC_LAYERS, MELS, VOCAB = 64, 2, 2, 2, 80, 51865
AUDIO_CTX, TEXT_CTX = 1500, 448
EOT, SOT, FIRST_LANG, LANGS = 50257, 50258, 50259, 99
TRANSLATE, TRANSCRIBE, SOT_LM, SOT_PREV, NO_SPEECH, NO_TIMESTAMPS = 50358, 50359, 50360, 50361, 50362, 50363
CODES = ("en zh de es ru ko fr ja pt tr pl ca nl ar sv it id hi fi vi he uk el ms cs ro da hu ta no th ur hr bg lt "
         "la mi ml cy sk te fa lv bn sr az sl kn et mk br eu is hy ne mn bs kk sq sw gl mr pa si km sn yo so af oc "
         "ka be tg sd gu am yi lo uz fo ht ps tk nn mt sa lb my bo tl mg as tt haw ln ha ba jw su").split()
MASK64 = (1 << 64) - 1


# ---- deterministic weights (mirrors SyntheticModel.cpp) ----

def fnv1a(text):
    h = 0xcbf29ce484222325
    for c in text.encode():
        h = ((h ^ c) * 0x100000001b3) & MASK64
    return h


def splitmix(x):
    with np.errstate(over="ignore"):
        z = x + np.uint64(0x9e3779b97f4a7c15)
        z = (z ^ (z >> np.uint64(30))) * np.uint64(0xbf58476d1ce4e5b9)
        z = (z ^ (z >> np.uint64(27))) * np.uint64(0x94d049bb133111eb)
        return z ^ (z >> np.uint64(31))


def weight(name, shape):
    n = int(np.prod(shape))
    with np.errstate(over="ignore"):
        x = np.uint64(fnv1a(name)) + np.arange(n, dtype=np.uint64)
    u = (splitmix(x) >> np.uint64(11)).astype(np.float64) * 2.0 ** -53 * 2.0 - 1.0
    if len(shape) == 1 and name.endswith(".weight"):
        v = 1.0 + 0.1 * u
    elif name.endswith(".bias"):
        v = 0.1 * u
    elif name.endswith("positional_embedding"):
        v = 2.0 * u
    elif name.endswith("token_embedding.weight"):
        v = u
    else:
        v = 2.0 * u / math.sqrt(int(np.prod(shape[1:])))
    return v.astype(np.float32).reshape(shape)


def quantize_q8_0(w):
    blocks = w.reshape(-1, 32).astype(np.float32)
    d = (np.abs(blocks).max(axis=1) / np.float32(127)).astype(np.float32)
    inverse = np.where(d != 0, np.float32(1) / np.where(d != 0, d, 1), 0).astype(np.float32)
    scaled = (blocks * inverse[:, None]).astype(np.float32)
    q = np.sign(scaled) * np.floor(np.abs(scaled) + 0.5)  # round half away from zero, like roundf
    d16 = d.astype(np.float16).astype(np.float32)
    return (q * d16[:, None]).astype(np.float32).reshape(w.shape)


def stored(name, w, variant):
    keeps_float = w.ndim == 1 or name.endswith(("conv1.bias", "conv2.bias", "positional_embedding"))
    if variant == "f32" or keeps_float:
        return w
    if variant == "f16" or w.ndim == 3:
        return w.astype(np.float16).astype(np.float32)
    return quantize_q8_0(w)


def build_model(variant):
    m = {}

    def put(name, shape):
        m[name] = stored(name, weight(name, shape), variant).astype(np.float64)

    d = WIDTH
    put("encoder.conv1.weight", (d, MELS, 3))
    put("encoder.conv1.bias", (d, 1))
    put("encoder.conv2.weight", (d, d, 3))
    put("encoder.conv2.bias", (d, 1))
    put("encoder.positional_embedding", (AUDIO_CTX, d))

    def attention(p, ln):
        put(ln + ".weight", (d,))
        put(ln + ".bias", (d,))
        for part in ("query", "key", "value", "out"):
            put(f"{p}.{part}.weight", (d, d))
            if part != "key":
                put(f"{p}.{part}.bias", (d,))

    def mlp(p):
        put(p + ".mlp_ln.weight", (d,))
        put(p + ".mlp_ln.bias", (d,))
        put(p + ".mlp.0.weight", (4 * d, d))
        put(p + ".mlp.0.bias", (4 * d,))
        put(p + ".mlp.2.weight", (d, 4 * d))
        put(p + ".mlp.2.bias", (d,))

    for i in range(ENC_LAYERS):
        attention(f"encoder.blocks.{i}.attn", f"encoder.blocks.{i}.attn_ln")
        mlp(f"encoder.blocks.{i}")
    put("encoder.ln_post.weight", (d,))
    put("encoder.ln_post.bias", (d,))
    put("decoder.token_embedding.weight", (VOCAB, d))
    put("decoder.positional_embedding", (TEXT_CTX, d))
    for i in range(DEC_LAYERS):
        attention(f"decoder.blocks.{i}.attn", f"decoder.blocks.{i}.attn_ln")
        attention(f"decoder.blocks.{i}.cross_attn", f"decoder.blocks.{i}.cross_attn_ln")
        mlp(f"decoder.blocks.{i}")
    put("decoder.ln.weight", (d,))
    put("decoder.ln.bias", (d,))
    return m


# ---- front end ----

def slaney_filters(bins):
    def hz_to_mel(f):
        return f / (200.0 / 3) if f < 1000 else 15.0 + math.log(f / 1000.0) / (math.log(6.4) / 27.0)

    def mel_to_hz(m):
        return m * (200.0 / 3) if m < 15.0 else 1000.0 * math.exp(math.log(6.4) / 27.0 * (m - 15.0))

    top = hz_to_mel(8000.0)
    edges = [mel_to_hz(top * i / (bins + 1)) for i in range(bins + 2)]
    freqs = np.arange(201) * 16000.0 / 400
    filters = np.zeros((bins, 201))
    for m in range(bins):
        lo, c, hi = edges[m], edges[m + 1], edges[m + 2]
        rise = (freqs - lo) / (c - lo)
        fall = (hi - freqs) / (hi - c)
        filters[m] = np.maximum(0, np.minimum(rise, fall)) * (2.0 / (hi - lo))
    return filters.astype(np.float32).astype(np.float64)


def log_mel(samples, bins):
    x = np.concatenate([samples.astype(np.float64), np.zeros(480000)])
    x = np.pad(x, 200, mode="reflect")
    n_frames = 1 + (len(x) - 400) // 160
    window = 0.5 - 0.5 * np.cos(2 * np.pi * np.arange(400) / 400)
    idx = np.arange(400)[None, :] + 160 * np.arange(n_frames)[:, None]
    power = np.abs(np.fft.rfft(x[idx] * window, axis=1)) ** 2
    power = power[:-1]
    mel = power @ slaney_filters(bins).T  # [frames x bins]
    logs = np.log10(np.maximum(mel, 1e-10))
    logs = np.maximum(logs, logs.max() - 8.0)
    return (logs + 4.0) / 4.0


def golden_audio():
    t = np.arange(40000) / 16000.0
    return (0.3 * np.sin(2 * np.pi * 440.0 * t) + 0.15 * np.sin(2 * np.pi * 1234.5 * t)).astype(np.float32)


# ---- network ----

def gelu(x):
    from math import erf
    return 0.5 * x * (1.0 + np.vectorize(erf)(x / math.sqrt(2.0)))


def layer_norm(x, m, p):
    mean = x.mean(axis=-1, keepdims=True)
    var = ((x - mean) ** 2).mean(axis=-1, keepdims=True)
    return (x - mean) / np.sqrt(var + 1e-5) * m[p + ".weight"] + m[p + ".bias"]


def linear(x, m, p):
    y = x @ m[p + ".weight"].T
    return y + m[p + ".bias"] if p + ".bias" in m else y


def softmax(x):
    e = np.exp(x - x.max(axis=-1, keepdims=True))
    return e / e.sum(axis=-1, keepdims=True)


def attention(x, source, m, p, causal):
    q, k, v = linear(x, m, p + ".query"), linear(source, m, p + ".key"), linear(source, m, p + ".value")
    hw = WIDTH // HEADS
    out = np.zeros_like(q)
    for h in range(HEADS):
        s = slice(h * hw, (h + 1) * hw)
        scores = (q[:, s] * hw ** -0.25) @ (k[:, s] * hw ** -0.25).T
        if causal:
            scores = scores + np.triu(np.full(scores.shape, -np.inf), 1)
        out[:, s] = softmax(scores) @ v[:, s]
    return linear(out, m, p + ".out")


def conv(x, w, b, stride):
    """x [channels x steps], kernel 3, padding 1."""
    padded = np.pad(x, ((0, 0), (1, 1)))
    steps = (x.shape[1] - 1) // stride + 1
    cols = np.stack([padded[:, stride * t:stride * t + 3].reshape(-1) for t in range(steps)])
    return cols @ w.reshape(w.shape[0], -1).T + b.reshape(-1)


def encode(m, mel, positions):
    frames = mel[:2 * positions].T  # [bins x 2T]
    x = gelu(conv(frames, m["encoder.conv1.weight"], m["encoder.conv1.bias"], 1))
    x = gelu(conv(x.T, m["encoder.conv2.weight"], m["encoder.conv2.bias"], 2))
    x = x + m["encoder.positional_embedding"][:positions]
    for i in range(ENC_LAYERS):
        p = f"encoder.blocks.{i}"
        x = x + attention(layer_norm(x, m, p + ".attn_ln"), layer_norm(x, m, p + ".attn_ln"), m, p + ".attn", False)
        x = x + linear(gelu(linear(layer_norm(x, m, p + ".mlp_ln"), m, p + ".mlp.0")), m, p + ".mlp.2")
    return layer_norm(x, m, "encoder.ln_post")


def decode_logits(m, audio, tokens):
    """Logits at every position of the token sequence, recomputed without any cache."""
    x = m["decoder.token_embedding.weight"][tokens] + m["decoder.positional_embedding"][:len(tokens)]
    for i in range(DEC_LAYERS):
        p = f"decoder.blocks.{i}"
        h = layer_norm(x, m, p + ".attn_ln")
        x = x + attention(h, h, m, p + ".attn", True)
        x = x + attention(layer_norm(x, m, p + ".cross_attn_ln"), audio, m, p + ".cross_attn", False)
        x = x + linear(gelu(linear(layer_norm(x, m, p + ".mlp_ln"), m, p + ".mlp.0")), m, p + ".mlp.2")
    return layer_norm(x, m, "decoder.ln") @ m["decoder.token_embedding.weight"].T


def log_softmax(x):
    finite = x[np.isfinite(x)]
    top = finite.max()
    return x - top - math.log(np.exp(finite - top).sum())


def language_log_probs(m, audio):
    logits = decode_logits(m, audio, [SOT])[0]
    return log_softmax(logits[FIRST_LANG:FIRST_LANG + LANGS])


def greedy(m, audio, language_token, prompt, sample_length):
    start = ([SOT_PREV] + prompt[-(TEXT_CTX // 2 - 1):] if prompt else []) + [SOT, language_token, TRANSCRIBE,
                                                                             NO_TIMESTAMPS]
    sot_index = start.index(SOT)
    tokens = list(start)
    first = decode_logits(m, audio, tokens)
    no_speech = math.exp(log_softmax(first[sot_index])[NO_SPEECH])
    logits = first[-1]
    generated, total, margins = [], 0.0, []
    for step in range(sample_length):
        logits = logits.copy()
        logits[[TRANSCRIBE, TRANSLATE, SOT, SOT_PREV, SOT_LM, NO_SPEECH]] = -np.inf
        if step == 0:
            logits[[220, EOT]] = -np.inf
        order = np.argsort(logits)[::-1]
        margins.append(logits[order[0]] - logits[order[1]])
        best = int(order[0])
        total += log_softmax(logits)[best]
        if best == EOT:
            break
        generated.append(best)
        tokens.append(best)
        logits = decode_logits(m, audio, tokens)[-1]
    return generated, total / (len(generated) + 1), no_speech, first[-1], min(margins)


def audio_positions(frames):
    return min(max((frames + 1) // 2 + 128, 256), 1500)


# ---- golden files ----

class Golden:
    def __init__(self, path):
        self.path, self.lines = path, []

    def put(self, key, values):
        values = np.atleast_1d(np.asarray(values, dtype=np.float64)).ravel()
        self.lines.append(key + " " + str(len(values)) + " " + " ".join(f"{v:.7g}" for v in values))

    def save(self):
        with open(self.path, "w") as f:
            f.write("\n".join(self.lines) + "\n")
        print("wrote", self.path, os.path.getsize(self.path), "bytes")


MEL_FRAMES = [0, 3, 50, 100, 149, 200, 249, 250, 251, 300, 3000, 3249]


def write_front_end(mel, jfk_path):
    g = Golden(os.path.join(GOLDEN, "frontend.txt"))
    g.put("tones_frames", MEL_FRAMES)
    g.put("tones_mel", mel[MEL_FRAMES])
    if jfk_path:
        raw = subprocess.run(["ffmpeg", "-v", "error", "-i", jfk_path, "-f", "f32le", "-ac", "1", "-ar", "16000", "-"],
                             check=True, capture_output=True).stdout
        jfk = np.frombuffer(raw, dtype=np.float32)
        jfk_mel = log_mel(jfk, 80)
        frames = list(range(0, len(jfk) // 160, 100))
        g.put("jfk_samples", len(jfk))
        g.put("jfk_frames", frames)
        g.put("jfk_mel", jfk_mel[frames])
    g.save()


def write_variant(variant, mel):
    m = build_model(variant)
    g = Golden(os.path.join(GOLDEN, variant + ".txt"))
    content_frames = len(golden_audio()) // 160
    positions = audio_positions(content_frames)
    reduced = encode(m, mel, positions)
    full = encode(m, mel, AUDIO_CTX)
    g.put("positions", positions)
    g.put("encoder_reduced", reduced.ravel()[::83])
    g.put("encoder_full", full.ravel()[::2111])
    languages = language_log_probs(m, reduced)
    g.put("language_log_probs", languages)
    prompt = [1000, 2000, 3000]
    tokens, average, no_speech, first_logits, margin = greedy(m, reduced, FIRST_LANG + CODES.index("de"), prompt, 24)
    g.put("de_tokens", tokens)
    g.put("de_average_log_prob", average)
    g.put("de_no_speech_prob", no_speech)
    g.put("de_first_logits", first_logits[::211])
    detected = FIRST_LANG + int(np.argmax(languages))
    auto_tokens, _, _, _, auto_margin = greedy(m, reduced, detected, [], 24)
    g.put("auto_tokens", auto_tokens)
    print(variant, "smallest top-2 margins", margin, auto_margin)
    if min(margin, auto_margin) < 1e-3:
        sys.exit("greedy choice too close to call for a float32 engine; change the golden case")
    g.save()


def main():
    os.makedirs(GOLDEN, exist_ok=True)
    mel = log_mel(golden_audio(), MELS)
    write_front_end(mel, sys.argv[1] if len(sys.argv) > 1 else None)
    for variant in ("f32", "f16", "q8_0"):
        write_variant(variant, mel)


if __name__ == "__main__":
    main()
