fragment f { mov oD0, in.texcoord99999999999999999999; }
