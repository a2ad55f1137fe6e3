#!/usr/bin/python3
"""Golden values for the language model tests, written from the project's notes on the
Qwen3 network (no other implementation is used). Developers run it after changing the
synthetic model or the golden cases; CI only reads the file it writes into golden/.

    Tests/LanguageModel/qwen3_reference.py

The synthetic model holds deterministic pseudo-random weights: SyntheticModel.cpp writes the
same codes, scales, biases and norm weights into MLX 4-bit safetensors. Everything here runs
in float64 on the dequantised weights. The engine multiplies 4-bit weights with inputs
rounded to int8 per group of 64 (scale max|x|/127, round half to even, as
QuantizedActivations does); the reference rounds the inputs of every linear layer the same
way, so the C++ float32 engine must agree within float tolerance. The script also prints how
far that rounding moves the logits from exact arithmetic.
"""
import os

import numpy as np

HERE = os.path.dirname(os.path.abspath(__file__))
GOLDEN = os.path.join(HERE, "golden")

HIDDEN, LAYERS, HEADS, KV_HEADS, HEAD_DIM, INTERMEDIATE, VOCAB = 128, 2, 4, 2, 64, 192, 320
THETA, EPS = 1e6, 1e-6
PROMPT = [71, 190, 258, 85, 112, 269, 187, 164, 216, 164, 313, 241]
GREEDY_STEPS = 16
MASK64 = (1 << 64) - 1


# ---- deterministic weights (mirrors SyntheticModel.cpp) ----

def seed_of(name):
    h = 0
    for c in name.encode():
        h = (h * 31 + c) & MASK64
    return h


def value(name, n):
    with np.errstate(over="ignore"):
        k = np.uint64(seed_of(name)) + np.arange(n, dtype=np.uint64) * np.uint64(0x9E3779B97F4A7C15)
        k ^= k >> np.uint64(33)
        k *= np.uint64(0xFF51AFD7ED558CCD)
        k ^= k >> np.uint64(33)
        k *= np.uint64(0xC4CEB9FE1A85EC53)
        k ^= k >> np.uint64(33)
    return k


def base_scale(cols, gain):
    exponent = (cols.bit_length() - 1) // 2 + 3 - (2 if gain > 1 else 0)
    return 2.0 ** -exponent


def matrix(prefix, rows, cols, gain=1.0):
    words = (value(prefix + ".weight", rows * cols // 8) >> np.uint64(32)).astype(np.uint32)
    shifts = np.arange(8, dtype=np.uint32) * np.uint32(4)
    codes = ((words[:, None] >> shifts[None, :]) & np.uint32(15)).astype(np.float64).reshape(rows, cols)
    groups = rows * cols // 64
    scale = base_scale(cols, gain) * (8 + (value(prefix + ".scales", groups) % np.uint64(8)).astype(np.float64)) / 8
    bias = -scale * (6.5 + (value(prefix + ".biases", groups) % np.uint64(2)).astype(np.float64))
    w = codes.reshape(rows, cols // 64, 64) * scale.reshape(rows, -1, 1) + bias.reshape(rows, -1, 1)
    return w.reshape(rows, cols)


def norm(name, n):
    return 1.0 + (2.0 * (value(name, n) % np.uint64(16)).astype(np.float64) - 15.0) / 128.0


def build_model():
    m = {"embed": matrix("model.embed_tokens", VOCAB, HIDDEN, 4.0), "layers": [],
         "norm": norm("model.norm.weight", HIDDEN)}
    for i in range(LAYERS):
        p = f"model.layers.{i}."
        m["layers"].append({
            "input_norm": norm(p + "input_layernorm.weight", HIDDEN),
            "q": matrix(p + "self_attn.q_proj", HEADS * HEAD_DIM, HIDDEN),
            "k": matrix(p + "self_attn.k_proj", KV_HEADS * HEAD_DIM, HIDDEN),
            "v": matrix(p + "self_attn.v_proj", KV_HEADS * HEAD_DIM, HIDDEN),
            "q_norm": norm(p + "self_attn.q_norm.weight", HEAD_DIM),
            "k_norm": norm(p + "self_attn.k_norm.weight", HEAD_DIM),
            "o": matrix(p + "self_attn.o_proj", HIDDEN, HEADS * HEAD_DIM),
            "post_norm": norm(p + "post_attention_layernorm.weight", HIDDEN),
            "gate": matrix(p + "mlp.gate_proj", INTERMEDIATE, HIDDEN),
            "up": matrix(p + "mlp.up_proj", INTERMEDIATE, HIDDEN),
            "down": matrix(p + "mlp.down_proj", HIDDEN, INTERMEDIATE),
        })
    return m


# ---- the network ----

def rounded(x):
    """x with each group of 64 values rounded to int8 steps as the engine's kernels do."""
    groups = x.astype(np.float32).reshape(-1, 64)
    scale = np.abs(groups).max(axis=1, keepdims=True) / np.float32(127)
    inverse = np.where(scale > 0, np.float32(1) / np.where(scale > 0, scale, 1), 0).astype(np.float32)
    codes = np.clip(np.rint(groups * inverse), -127, 127)
    return (codes.astype(np.float64) * scale.astype(np.float64)).reshape(x.shape)


def linear(x, w, int8_inputs):
    return (rounded(x) if int8_inputs else x) @ w.T


def rms_norm(x, weight):
    return x / np.sqrt(np.mean(x * x, axis=-1, keepdims=True) + EPS) * weight


def rotate(x, positions):
    """Rotate-half rotary embedding of x [n, heads, HEAD_DIM]: value i turns with i + HEAD_DIM/2."""
    half = HEAD_DIM // 2
    frequencies = THETA ** (-2.0 * np.arange(half) / HEAD_DIM)
    angles = positions[:, None] * frequencies[None, :]
    cos, sin = np.cos(angles)[:, None, :], np.sin(angles)[:, None, :]
    first, second = x[..., :half], x[..., half:]
    return np.concatenate([first * cos - second * sin, second * cos + first * sin], axis=-1)


def forward(m, tokens, int8_inputs=True):
    """The logits of every position of `tokens` [n x VOCAB]."""
    n = len(tokens)
    positions = np.arange(n, dtype=np.float64)
    x = m["embed"][tokens]
    causal = np.triu(np.full((n, n), -np.inf), k=1)
    for layer in m["layers"]:
        h = rms_norm(x, layer["input_norm"])
        q = linear(h, layer["q"], int8_inputs).reshape(n, HEADS, HEAD_DIM)
        k = linear(h, layer["k"], int8_inputs).reshape(n, KV_HEADS, HEAD_DIM)
        v = linear(h, layer["v"], int8_inputs).reshape(n, KV_HEADS, HEAD_DIM)
        q = rotate(rms_norm(q, layer["q_norm"]), positions)
        k = rotate(rms_norm(k, layer["k_norm"]), positions)
        out = np.zeros((n, HEADS, HEAD_DIM))
        for head in range(HEADS):
            group = head // (HEADS // KV_HEADS)
            scores = q[:, head] @ k[:, group].T / np.sqrt(HEAD_DIM) + causal
            weights = np.exp(scores - scores.max(axis=1, keepdims=True))
            out[:, head] = (weights / weights.sum(axis=1, keepdims=True)) @ v[:, group]
        x = x + linear(out.reshape(n, HEADS * HEAD_DIM), layer["o"], int8_inputs)
        h = rms_norm(x, layer["post_norm"])
        gate, up = linear(h, layer["gate"], int8_inputs), linear(h, layer["up"], int8_inputs)
        x = x + linear(gate / (1.0 + np.exp(-gate)) * up, layer["down"], int8_inputs)
    return linear(rms_norm(x, m["norm"]), m["embed"], int8_inputs)


def main():
    m = build_model()
    logits = forward(m, PROMPT)
    tokens = list(PROMPT)
    greedy, margins = [], []
    for _ in range(GREEDY_STEPS):
        last = forward(m, tokens)[-1]
        order = np.argsort(-last)
        greedy.append(int(order[0]))
        margins.append(float(last[order[0]] - last[order[1]]))
        tokens.append(int(order[0]))
    os.makedirs(GOLDEN, exist_ok=True)
    with open(os.path.join(GOLDEN, "qwen3.txt"), "w") as out:
        def put(key, values):
            values = list(values)
            out.write(f"{key} {len(values)} " + " ".join(f"{v:.7g}" for v in values) + "\n")
        put("prompt", PROMPT)
        put("last_logits", logits[-1])
        put("leading_logits", logits[:, :16].reshape(-1))
        put("greedy", greedy)
        put("greedy_margins", margins)
    print("smallest greedy margin", min(margins))
    exact = forward(m, PROMPT, int8_inputs=False)
    print("largest logit change by the int8 inputs", np.abs(exact - logits).max())


if __name__ == "__main__":
    main()
